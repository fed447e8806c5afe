// Reading, writing and verifying a module's configuration: chains of single
// request/answer steps, each answer recognised by the receive handler.
#include "Frames.h"
#include "LinkEngine.h"
#include "PayloadCodec.h"

#include <QCryptographicHash>

namespace {
// Builds a three-byte book code: the direction letter, '6', then the digit
// PayloadCodec::bookIndexDigit gives for the one-based entry number. So index 0 asks for entry 1,
// and bookCode('G', 0) is "G6" followed by the digit for entry 1.
QByteArray bookCode(char direction, int index)
{
    return QByteArray(1, direction) + '6' + PayloadCodec::bookIndexDigit(index + 1);
}
} // namespace

// The last entry adds no step because readChain ends the read on it before countStep. For example,
// MaxNumbers 16 without the extended book gives 1 + 9 + 1 + 0 + 15 = 26.
int LinkEngine::readSteps() const
{
    // G00 to G90 (nine steps after the first), G80 and G70 as one, GA0 on modules
    // with the extended book, and every entry but the last.
    return 1 + 9 + 1 + (IsExtendedBook() ? 1 : 0) + (MaxNumbers - 1);
}

// For example, a module with IsLatch set, the extended book and MaxNumbers 16 gives 1 + 1 + 4 + 1
// + 1 + 15 = 23.
int LinkEngine::writeSteps() const
{
    // The opening frame, S10/S20/S90/S30 as the module takes them, S80 and S70
    // as one, SA0 on modules with the extended book, and every entry but the last.
    const int parameters = IsLatch ? 4 : 2;
    return 1 + 1 + parameters + 1 + (IsExtendedBook() ? 1 : 0) + (MaxNumbers - 1);
}

bool LinkEngine::belowVersion(const QByteArray &version) const
{
    // Other device types never count as below a version.
    return DeviceType == dtMKVx && Frames::versionLess(DeviceVersion, version);
}

void LinkEngine::showReadProgress()
{
    // Shows step ACount_Order of AMAX_Order; countStep keeps the first in step as answers arrive.
    m_host->setStatus(QStringLiteral("Status: Odczyt konfiguracji %1 z %2").arg(ACount_Order).arg(AMAX_Order));
}

void LinkEngine::showWriteProgress()
{
    m_host->setStatus(QStringLiteral("Status: Zapis konfiguracji %1 z %2").arg(ACount_Order).arg(AMAX_Order));
}

void LinkEngine::setOperationButtons(bool enabled)
{
    // The five buttons go off together when a read or write starts. endOfRead is the only place
    // here that turns them back on, so after a write they stay off through the verification read.
    for (auto b : {LinkHost::Button::Utworz, LinkHost::Button::OdczytPlik, LinkHost::Button::ZapisPlik,
                   LinkHost::Button::OdczytLicznik, LinkHost::Button::ZapisLicznik})
        m_host->setButtonEnabled(b, enabled);
}

void LinkEngine::countStep()
{
    // Uses the current direction's wording, so the verification read that follows a write shows
    // read progress.
    ++ACount_Order;
    if (IsWritening)
        showWriteProgress();
    else
        showReadProgress();
}

// ---- reading ----

void LinkEngine::BitBtnOdczytLicznikClick()
{
    setOperationButtons(false);
    disableWatchDog();
    startRead(false);
}

// Reads only the G00 identifier: m_serialOnly makes firstReadStep stop there. It touches neither
// the progress counters nor the buttons.
void LinkEngine::readSerialNumber()
{
    disableWatchDog();
    IsReading = true;
    IsWritening = false;
    IsVerification = false;
    m_serialOnly = true;
    IsWaitG00 = true;
    IrDABuffer.clear();
    send(Frames::readRequest("G00"));
}

void LinkEngine::startRead(bool verification)
{
    m_serialOnly = false;
    IsReading = true;
    IsWritening = false;
    IsVerification = verification;
    // A sequence abandoned by closing the port may have left an entry index behind.
    Ksiazka = 0;
    ACount_Order = 1;
    // AMAX_Order is fixed once per sequence from the module's MaxNumbers and book kind.
    AMAX_Order = readSteps();
    showReadProgress();
    IsWaitG00 = true;
    IrDABuffer.clear();
    send(Frames::readRequest("G00"));
}

void LinkEngine::firstReadStep()
{
    QByteArray serial;
    // Until a complete G00 answer with a serial number has arrived, the buffer is kept so later
    // bytes can complete it, and the watchdog is made sure to run.
    if (!Frames::hasReadHeader(IrDABuffer, "G00") || !Frames::hasAnswerEnd(IrDABuffer) ||
        !Frames::serialNumberPayload(IrDABuffer, &serial)) {
        enableWatchDogIfDisabled();
        return;
    }
    IsWaitG00 = false;
    disableWatchDog();
    // The identifier goes into the read-back copy, not the settings; copyReadIntoSettings moves it
    // later.
    PayloadCodec::decodeIdentyfikator(serial, m_host->odczytanie());
    if (m_serialOnly) {
        m_serialOnly = false;
        IsReading = false;
        IrDABuffer.clear();
        emit serialNumberRead();
        return;
    }
    // Counts G00 and starts the chain proper with G10.
    ++ACount_Order;
    showReadProgress();
    nextRead("G10");
}

void LinkEngine::answerDispatch()
{
    if (IsWritening) {
        // Only an acknowledgement advances a write. A read answer here is late or
        // repeated: it goes, and the write keeps waiting for its ACK.
        if (Frames::hasAck(IrDABuffer)) {
            IrDABuffer.clear();
            writeChain();
        } else {
            Frames::keepOnlyAnswerTo(IrDABuffer, QByteArray()); // no read answer is awaited
        }
        return;
    }
    // Only the answer to the request just sent (S_Command) advances a read;
    // another one goes, and the request keeps waiting as for a lost answer.
    IrDABuffer.replace(QByteArray(1, Frames::ACK), QByteArray()); // an ACK answers no read
    if (Frames::keepOnlyAnswerTo(IrDABuffer, S_Command))
        readChain(S_Command);
}

void LinkEngine::nextRead(const QByteArray &code)
{
    // Clearing before sending keeps leftovers of the previous answer from being taken for this
    // one.
    IrDABuffer.clear();
    S_Command = code; // the one answer that may advance the read
    send(Frames::readRequest(code));
}

void LinkEngine::readChain(const QByteArray &code)
{
    using namespace PayloadCodec;
    TUstawienie &r = m_host->odczytanie();
    const QByteArray p = Frames::answerPayload(IrDABuffer);
    // After the schedule come the GA0 flag on modules with the extended book, otherwise the first
    // book entry directly.
    const QByteArray afterSchedule = IsExtendedBook() ? QByteArray("GA0") : bookCode('G', 0);

    if (code == "G80") {
        // A schedule that is on needs its time from G70; one that is off skips G70 and counts G80
        // alone.
        if (decodeScheduleOn(p, r)) {
            nextRead("G70"); // counted together with G70
            return;
        }
        // On MKV modules below 02.00 the book index is set back to 0 before the book is read.
        if (belowVersion("02.00"))
            Ksiazka = 0;
        countStep();
        nextRead(afterSchedule);
        return;
    }
    if (code == "G70") {
        decodeScheduleTime(p, r);
        if (belowVersion("02.00"))
            Ksiazka = 0;
        countStep();
        nextRead(afterSchedule);
        return;
    }
    if (code == "GA0") {
        decodeAllNumbers(p, r);
        // The book always starts at index 0 after GA0.
        Ksiazka = 0;
        countStep();
        nextRead(bookCode('G', 0));
        return;
    }
    if (code.startsWith("G6")) {
        // Ksiazka was the index just requested, so after the increment it is the one-based entry
        // number the answer belongs to. With MaxNumbers 16, the answer to index 15 makes it 16,
        // which is above 15: the read ends without counting another step.
        ++Ksiazka;
        decodeBookEntry(p, Ksiazka, IsExtendedBook(), r);
        if (Ksiazka > MaxNumbers - 1) {
            endOfRead();
            return;
        }
        countStep();
        nextRead(bookCode('G', Ksiazka));
        return;
    }

    QByteArray next;
    if (code == "G10") {
        decodeAccessCode(p, r);
        next = "G20";
    } else if (code == "G20") {
        decodePin(p, r);
        next = "G30";
    } else if (code == "G30") {
        decodeCentrum(p, r);
        next = "G40";
    } else if (code.startsWith("G4")) {
        // The modem answers form a sub-chain. G40 gives command 1 and asks for G41, and so on; G43
        // gives command 4, which is not below 4, so G90 follows.
        const int command = code.at(2) - '0' + 1;
        decodeModem(p, command, r);
        next = command < 4 ? "G4" + QByteArray::number(command) : QByteArray("G90");
    } else if (code == "G90") {
        decodeMeterPassword(p, r);
        next = "G80";
    }
    countStep();
    nextRead(next);
}

void LinkEngine::copyReadIntoSettings()
{
    // Moves what was read into the settings. Only the first four modem entries are copied, and L
    // and AllNumbers only exist on modules with the extended book.
    TUstawienie &u = m_host->ustawienie();
    const TUstawienie &o = m_host->odczytanie();
    u.Identyfikator = o.Identyfikator;
    u.Pin = o.Pin;
    u.Centrum = o.Centrum;
    u.AccessCode = o.AccessCode;
    u.MeterPassword = o.MeterPassword;
    u.Harmonogram_rodzaj = o.Harmonogram_rodzaj;
    u.Harmonogram_dzien = o.Harmonogram_dzien;
    u.Harmonogram_godzina = o.Harmonogram_godzina;
    u.Harmonogram_minuta = o.Harmonogram_minuta;
    // qBound keeps the loop to at most 16 entries, and to none if MaxNumbers is not positive.
    for (int i = 0; i < qBound(0, MaxNumbers, 16); ++i) {
        if (i < 4)
            u.Modem[i] = o.Modem[i];
        u.Telefony[i] = o.Telefony[i];
        u.C[i] = o.C[i];
        u.S[i] = o.S[i];
        if (IsExtendedBook())
            u.L[i] = o.L[i];
    }
    if (IsExtendedBook())
        u.AllNumbers = o.AllNumbers;
}

bool LinkEngine::verificationSucceeded() const
{
    // The host is not const, but comparing changes nothing.
    return differences(m_host->ustawienie(), m_host->odczytanie()).isEmpty();
}

QStringList LinkEngine::differences(const TUstawienie &u, const TUstawienie &o) const
{
    QStringList out;
    // Text fields are compared by their byte form, while permission flags are compared as truth
    // values, so any two nonzero values count as equal.
    auto same = [](const auto &a, const auto &b) { return a.bytes() == b.bytes(); };
    if (!same(u.Pin, o.Pin))
        out << QStringLiteral("PIN");
    if (!same(u.Centrum, o.Centrum))
        out << QStringLiteral("Centrum SMS");
    // The access code and meter password are only sent by the write (S10, S90) when IsLatch is
    // set. Identyfikator and Modem are never written, so they are not compared.
    if (IsLatch && !same(u.AccessCode, o.AccessCode))
        out << QStringLiteral("Kod autoryzacyjny");
    if (IsLatch && !same(u.MeterPassword, o.MeterPassword))
        out << QStringLiteral("Hasło do licznika");
    if (u.Harmonogram_rodzaj != o.Harmonogram_rodzaj || u.Harmonogram_dzien != o.Harmonogram_dzien ||
        u.Harmonogram_godzina != o.Harmonogram_godzina || u.Harmonogram_minuta != o.Harmonogram_minuta)
        out << QStringLiteral("Harmonogram");
    for (int i = 0; i < qBound(0, MaxNumbers, 16); ++i) {
        if (!same(u.Telefony[i], o.Telefony[i]))
            out << QStringLiteral("numer %1").arg(i + 1);
        // L is written to modules with the extended book, so it is checked there too.
        if (bool(u.S[i]) != bool(o.S[i]) || bool(u.C[i]) != bool(o.C[i]) ||
            (IsExtendedBook() && bool(u.L[i]) != bool(o.L[i])))
            out << QStringLiteral("uprawnienia numeru %1").arg(i + 1);
    }
    if (IsExtendedBook() && bool(u.AllNumbers) != bool(o.AllNumbers))
        out << QStringLiteral("Wyślij SMS na dowolny numer");
    return out;
}

QString LinkEngine::fingerprint(const TUstawienie &u) const
{
    // The fingerprint is the first 16 hex digits of a SHA-256 over lines of the form "name=hex\n".
    // It covers the SMS centre, the schedule, the book and AllNumbers, but not the PIN, access
    // code or meter password.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&hash](const QString &name, const QByteArray &value) {
        hash.addData(name.toLatin1() + '=' + value.toHex() + '\n');
    };
    add(QStringLiteral("Centrum"), u.Centrum.bytes());
    const char schedule[] = {char(u.Harmonogram_rodzaj), char(u.Harmonogram_dzien), char(u.Harmonogram_godzina),
                             char(u.Harmonogram_minuta)};
    add(QStringLiteral("Harmonogram"), QByteArray(schedule, sizeof schedule));
    for (int i = 0; i < qBound(0, MaxNumbers, 16); ++i) {
        // For example, S set and C clear without the extended book gives the bytes 01 00. The
        // added line is "numer1=" plus the phone's hex, then "7c0100".
        QByteArray rights = QByteArray(1, char(bool(u.S[i]))) + char(bool(u.C[i]));
        if (IsExtendedBook())
            rights += char(bool(u.L[i]));
        add(QStringLiteral("numer%1").arg(i + 1), u.Telefony[i].bytes() + '|' + rights);
    }
    if (IsExtendedBook())
        add(QStringLiteral("AllNumbers"), QByteArray(1, char(bool(u.AllNumbers))));
    return QString::fromLatin1(hash.result().toHex().left(16));
}

QString LinkEngine::moduleName() const
{
    if (DeviceType == dtNone)
        return {};
    // Any type other than dtNone or dtMKVx is named "RW-5 ".
    return (DeviceType == dtMKVx ? QStringLiteral("MKV ") : QStringLiteral("RW-5 ")) +
           QString::fromLatin1(DeviceVersionText);
}

void LinkEngine::endOfRead()
{
    Ksiazka = 0;
    IsReading = false;
    bool success = true;
    // A verification read replaces the settings only when nothing differs; a plain read always
    // replaces them.
    if (IsVerification) {
        success = verificationSucceeded();
        m_host->showVerificationResult(success);
    }
    if (!IsVerification || success) {
        copyReadIntoSettings();
        m_host->showConfiguration();
    }
    setOperationButtons(true);
    m_host->setStatus(QStringLiteral("Status: Połączony"));
}

// ---- writing ----

void LinkEngine::sendOpeningWriteFrame()
{
    const TUstawienie &u = m_host->ustawienie();
    // With IsLatch set, the write opens with S10 carrying the access code, otherwise with S20
    // carrying the PIN. openingWriteStep sends the same frame a second time once the first ACK
    // arrives.
    if (IsLatch)
        send(Frames::writeRequest("S10", PayloadCodec::accessCode(u)));
    else
        send(Frames::writeRequest("S20", PayloadCodec::pin(u)));
}

void LinkEngine::BitBtnZapisLicznikClick()
{
    // An invalid configuration leaves every flag and button untouched.
    if (!m_host->validateConfiguration())
        return;
    setOperationButtons(false);
    disableWatchDog();
    IsReading = false;
    IsVerification = false;
    IsWritening = true;
    Ksiazka = 0;
    ACount_Order = 1;
    AMAX_Order = writeSteps();
    showWriteProgress();
    IsWaitS00 = true;
    // An empty tag matches no branch of writeChain, so an ACK arriving before the opening step is
    // done cannot advance the chain.
    S_Command.clear();
    IrDABuffer.clear();
    sendOpeningWriteFrame();
}

void LinkEngine::openingWriteStep()
{
    if (!Frames::hasAck(IrDABuffer)) {
        enableWatchDogIfDisabled();
        return;
    }
    IsWaitS00 = false;
    disableWatchDog();
    ++ACount_Order;
    showWriteProgress();
    // This acknowledgement is used up: the next frame waits for its own, so that
    // nothing is sent while the module answers (an infrared probe is half-duplex).
    IrDABuffer.clear();
    // The tag makes the next ACK count as the answer to this second opening frame, so writeChain
    // continues with S20, or with S90 when IsLatch is set.
    S_Command = IsLatch ? "S10" : "S20";
    sendOpeningWriteFrame();
}

void LinkEngine::nextWrite(const QByteArray &tag, const QByteArray &code, const QByteArray &payload)
{
    // The tag may differ from the code sent. S80 is tagged with its payload, for example "S80[1]",
    // so the following ACK tells writeChain whether S70 comes next.
    S_Command = tag;
    send(Frames::writeRequest(code, payload));
}

void LinkEngine::writeChain()
{
    using namespace PayloadCodec;
    const TUstawienie &u = m_host->ustawienie();

    // With IsLatch the order is S10, S20, S90, S30, S80 (then S70 if on), SA0 with the extended
    // book, then the book. Without IsLatch, S10 and S90 are left out.
    if (S_Command == "S10") {
        countStep();
        nextWrite("S20", "S20", pin(u));
    } else if (S_Command == "S20") {
        countStep();
        if (IsLatch)
            nextWrite("S90", "S90", meterPassword(u));
        else
            nextWrite("S30", "S30", centrum(u));
    } else if (S_Command == "S90") {
        countStep();
        nextWrite("S30", "S30", centrum(u));
    } else if (S_Command == "S30") {
        countStep();
        const QByteArray on = scheduleOn(u);
        nextWrite("S80[" + on + ']', "S80", on);
    } else if (S_Command == "S80[1]") {
        nextWrite("S70", "S70", scheduleTime(u)); // counted together with S80
    } else if (S_Command == "S70" || S_Command == "S80[0]") {
        if (belowVersion("02.00"))
            Ksiazka = 0;
        countStep();
        if (IsExtendedBook())
            nextWrite("SA0", "SA0", allNumbers(u));
        else
            nextWrite(bookCode('S', Ksiazka), bookCode('S', Ksiazka), bookEntry(u, Ksiazka + 1, false));
    } else if (S_Command == "SA0") {
        Ksiazka = 0;
        countStep();
        nextWrite(bookCode('S', 0), bookCode('S', 0), bookEntry(u, 1, IsExtendedBook()));
    } else if (S_Command == bookCode('S', Ksiazka)) {
        ++Ksiazka;
        if (Ksiazka > MaxNumbers - 1) {
            endOfWrite();
            return;
        }
        countStep();
        nextWrite(bookCode('S', Ksiazka), bookCode('S', Ksiazka), bookEntry(u, Ksiazka + 1, IsExtendedBook()));
    }
    // Any other tag (none awaited) does nothing.
}

void LinkEngine::endOfWrite()
{
    disableWatchDog();
    // The buttons stay off here, since the verification read ends in endOfRead.
    startRead(true); // the verification: everything read back
}
