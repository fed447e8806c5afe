/*
 * Drives the command-line serial session on top of LinkEngine, which calls back into this object
 * for line traffic, status text, messages and results. Each step sets m_step, starts an engine
 * action, then spins m_loop in waitFor. The wait ends when signals and callbacks move m_step to
 * its goal, the port closes, a refusal or stop is flagged, or the idle timer expires; the result
 * is one Outcome. Calls go in this order: startLog, loadFile or canSave, beginEntry, openPort,
 * identify, then readSerial with writeModule, or a read. finish closes the log and appends the
 * journal row and the record store entry.
 */
#include "CliSession.h"

#include "ConfigurationFile.h"
#include "Console.h"
#include "ProtocolReport.h"
#include "Validation.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSysInfo>

#include <csignal>

namespace {
// Identification limit for single commands; a batch passes its own.
constexpr int kIdentifyTimeoutMs = 10000;

// Strips the 8-character status prefix before the text is printed.
QString withoutStatusWord(const QString &status)
{
    return status.startsWith(QLatin1String("Status: ")) ? status.mid(8) : status;
}
} // namespace

// The adapter's note is logged each time the port opens.
CliSession::CliSession(const PortNaming &naming, QString portEntry, QString portName, QString logFile, int idleMs,
                       QString journalFile)
    : m_port(naming),
      m_adapterNote(connect(&m_port, &SerialPort::portOpened, this, [this] { m_log.note(m_port.adapterNote()); })),
      m_engine(&m_port, this), m_portEntry(std::move(portEntry)), m_portName(std::move(portName)),
      m_logFile(std::move(logFile)), m_idleMs(idleMs), m_journal(std::move(journalFile))
{
    m_port.setShownName(m_portName);
    m_store.prepare(); // its driver loaded before the port is opened (Wine's loader hangs otherwise)
    m_idle.setSingleShot(true);
    // An idle timeout quits the loop, and waitFor then finds the timer inactive and returns
    // Silent.
    connect(&m_idle, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    m_engine.setLineObserver(this);
    // Ends identify's wait and resets the silence count, since the module answered.
    connect(&m_engine, &LinkEngine::identified, this, [this] {
        m_step = Step::Identified;
        m_unanswered = 0;
        m_log.note(m_engine.moduleDescription());
        m_loop.quit();
    });
    connect(&m_engine, &LinkEngine::refused, this, [this] {
        m_refused = true; // an old firmware: said next, then the port closes
        m_unanswered = 0;
    });
    connect(&m_engine, &LinkEngine::serialNumberRead, this, [this] {
        // The serial is taken from m_readBack, and the step returns to Identified, which ends
        // readSerial's wait.
        m_serial = m_readBack.Identyfikator.text();
        m_step = Step::Identified;
        m_loop.quit();
    });
    // The step stays where the port closed under it: a write says how far it got.
    connect(&m_port, &SerialPort::portClosed, &m_loop, &QEventLoop::quit);
    connect(&m_port, &SerialPort::deviceLost, this, [this] { m_lineLost = true; });
}

// The first signal during Writing or Verifying only promises completion; m_interrupts is reset by
// each writeModule, so every write gets one such grace. Any other signal sets m_stopped, and
// waitFor returns Interrupted. m_signal later gives exit 128 plus its number; for example SIGINT
// (2) gives 130.
void CliSession::interrupt(int signal)
{
    m_signal = signal;
    // A write is finished and verified after the first: a half-written module is worse than a late one.
    const bool writing = m_step == Step::Writing || m_step == Step::Verifying;
    if (writing && ++m_interrupts == 1) {
        printLine(stderr, QString::fromUtf8("przerwanie — zapis zostanie dokończony"));
        m_log.note(QStringLiteral("%1: zapis zostanie dokończony").arg(signalName(signal)));
        return;
    }
    if (writing) // the promise above no longer holds
        printLine(stderr, QString::fromUtf8("drugie przerwanie — zapis przerwany"));
    m_stopped = true;
    m_loop.quit();
}

QString CliSession::signalName(int signal)
{
    if (signal == SIGINT || signal == SIGTERM)
        return signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
    return QStringLiteral("sygnał %1").arg(signal); // SIGHUP where there is one: the terminal closed
}

// An empty device path, or one equal to the name, gives the name alone; otherwise "NAME (DEVICE)".
QString CliSession::portLabel() const
{
    const QString device = QDir::toNativeSeparators(m_port.devicePath());
    return device.isEmpty() || device == m_portName ? m_portName : m_portName + QStringLiteral(" (") + device + QLatin1Char(')');
}

ModuleTraits CliSession::traits(bool sendsPassword) const
{
    return {m_engine.MaxNumbers, m_engine.IsExtendedBook(), sendsPassword};
}

// Status callbacks also track a write: once the engine reports verification the step becomes
// Verifying; before that the order counter and its maximum are copied for partialWrite. Only a new
// text, printed outside a quiet open, restarts a running idle timer, so repeated identical
// statuses do not extend a wait.
void CliSession::setStatus(const QString &text)
{
    if (m_step == Step::Writing) {
        if (m_engine.IsVerification) {
            m_step = Step::Verifying;
        } else {
            m_writeStep = m_engine.ACount_Order;
            m_writeSteps = m_engine.AMAX_Order;
        }
    }
    if (text == m_lastStatus || m_quietOpen)
        return;
    m_lastStatus = text;
    printLine(stderr, withoutStatusWord(text));
    if (m_idle.isActive())
        m_idle.start(); // progress: the module still answers
}

void CliSession::showMessage(Message kind, const QString &text)
{
    // While the port is opening, the message is kept, without its 6-character error prefix, for
    // openPort to report under the port's name.
    if (m_opening) { // told with the port's name, as its own failure
        m_openFailure = text.startsWith(QStringLiteral("Błąd: ")) ? text.mid(6) : text;
        return;
    }
    m_lastMessage = text;
    m_log.note(text);
    if (m_refused && m_quietRefusals)
        return; // a batch says it on the module's own line, once
    const QString caption = QString::fromUtf8(kind == Message::Error     ? "Błąd"
                                              : kind == Message::Warning ? "Ostrzeżenie"
                                                                         : "Informacja");
    // The caption is added only when the text does not already begin with it.
    printLine(stdout, text.startsWith(caption) ? text : caption + QStringLiteral(": ") + text);
}

// A question is accepted with a printed note. Any other issue sets m_refused, which writeModule
// checks right after its engine call. The validated editor values are stored back into m_settings,
// so the write sends what was judged.
bool CliSession::validateConfiguration()
{
    // As the window: what its editor shows of the file, judged by its rules for this module.
    const EditorSnapshot editor = Validation::shown(m_settings, traits(m_engine.IsLatch));
    if (const auto issue = Validation::firstIssue(editor, traits(m_engine.IsLatch))) {
        if (issue->question) {
            // Asked when the file was saved; a script cannot answer, so it is told.
            printLine(stdout, QStringLiteral("Pytanie (przyjęte): ") + issue->message);
        } else {
            m_refused = true; // before it is said: a batch says it on the module's line
            showMessage(Message::Warning, issue->message);
            return false;
        }
    }
    Validation::store(editor, traits(m_engine.IsLatch), m_settings);
    return true;
}

void CliSession::showConfiguration()
{
    // Only a read ends here; the loop is quit anyway so that any wait rechecks its condition.
    if (m_step == Step::Reading)
        m_step = Step::Done;
    m_loop.quit();
}

void CliSession::showVerificationResult(bool success)
{
    // writeModule turns a false result into Mismatch.
    m_verifiedOk = success;
    m_step = Step::Done;
    m_loop.quit();
}

// m_loop runs until something quits it (an engine signal, a port close, the idle timeout or
// interrupt), then every condition is checked again. The checks give precedence to Done, then
// stopped, refused, closed port, and finally silence; so a port that closes after Done was reached
// still yields Done. The timer is stopped so it cannot quit a later wait.
CliSession::Outcome CliSession::waitFor(const std::function<bool()> &done, int idleTimeoutMs)
{
    m_idle.start(idleTimeoutMs);
    while (!done() && !m_stopped && !m_refused && m_port.isOpen() && m_idle.isActive())
        m_loop.exec();
    m_idle.stop();
    if (done())
        return Outcome::Done;
    if (m_stopped)
        return Outcome::Interrupted;
    if (m_refused)
        return Outcome::Refused;
    if (!m_port.isOpen())
        return Outcome::LineLost;
    return Outcome::Silent;
}

void CliSession::pause(int ms)
{
    QTimer pause;
    pause.setSingleShot(true);
    connect(&pause, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    pause.start(ms);
    // Other events also quit m_loop; the loop resumes while the pause timer runs, and leaves early
    // once stopped.
    while (pause.isActive() && !m_stopped)
        m_loop.exec();
}

void CliSession::startLog()
{
    // Without --log nothing is opened, and the log's later calls are left to Log itself.
    m_port.setComNumber(PortNaming::numberFromEntry(m_portEntry)); // for the log; opening sets it too
    if (!m_logFile.isEmpty())
        m_log.open(m_logFile, portLabel());
}

void CliSession::endLog(const QString &ending)
{
    // The port is closed first, so the log's closing line follows everything the session did.
    closePort();
    m_log.close(ending);
}

void CliSession::beginEntry(const QString &operation, const QString &file)
{
    // A fresh entry: its clock times the row, and the previous module's protocol path is cleared
    // so that its PDF is not attached to this row.
    m_entry = Journal::Entry();
    m_entry.program = QStringLiteral("veskor-cli %1").arg(QStringLiteral(VESKOR_VERSION)); // the protocol's too
    m_entry.start = QDateTime::currentDateTime();
    m_entry.operation = operation;
    m_entry.file = QFileInfo(file).fileName();
    m_protocolPath.clear();
    m_clock.start();
}

void CliSession::journal(Journal::Result result, const QString &detail)
{
    // Port, serial and module are filled at row time, so the row names what this session actually
    // reached.
    m_entry.port = m_portName;
    m_entry.serial = m_serial;
    m_entry.module = m_engine.moduleName();
    m_entry.result = Journal::resultWord(result);
    // A row of a session that named no module says so, as the window's do.
    m_entry.detail = m_serial.isEmpty() && result != Journal::Result::PortUnavailable
                         ? QStringList{QStringLiteral("moduł nieznany"), detail}.join(QStringLiteral("; "))
                         : detail;
    // With an empty detail the join leaves a trailing "; ", which is removed here.
    if (m_entry.detail.endsWith(QLatin1String("; ")))
        m_entry.detail.chop(2);
    // For example, 2345 ms gives 2.345 seconds.
    m_entry.seconds = double(m_clock.elapsed()) / 1000;
    // A journal or store failure is printed but does not change the exit status.
    if (!m_journal.append(m_entry))
        printLine(stderr, QStringLiteral("veskor-cli: nie można zapisać dziennika prac %1: %2")
                              .arg(QDir::toNativeSeparators(m_journal.path()), m_journal.errorString()));
    QByteArray protocol;
    if (QFile pdf(m_protocolPath); !m_protocolPath.isEmpty() && pdf.open(QIODevice::ReadOnly))
        protocol = pdf.readAll();
    if (!m_store.add(RecordStore::recordOf(m_entry, m_technician, protocol)))
        printLine(stderr, QStringLiteral("veskor-cli: ") + m_store.errorString());
}

void CliSession::sent(const QByteArray &frame)
{
    m_log.sent(frame);
    // Identification polls the line every second: unanswered for 2 s, the probe
    // was lifted. The program's own pauses send nothing, so they never count.
    if (m_step != Step::Identifying)
        return;
    // m_unanswered counts frames sent since the last received byte, and the first one starts the
    // clock. With polls at 0, 1 and 2 s, the third poll, at 2000 ms, marks silence. Only
    // clearSilence resets the flag.
    if (m_unanswered++ == 0)
        m_unansweredSince.start();
    else if (m_unanswered >= 3 && m_unansweredSince.elapsed() >= 2000)
        m_silent = true; // polled for 2 s and more without an answer: the probe was lifted
}

void CliSession::received(const QByteArray &bytes)
{
    m_log.received(bytes);
    m_unanswered = 0; // any byte: the line is not silent (an echoing probe keeps the module "on")
}

void CliSession::clearSilence()
{
    m_silent = false;
    m_unanswered = 0;
}

bool CliSession::loadFile(const QString &file, TUstawienie &into)
{
    // Only an existing non-regular path is caught here; a missing file reaches load, which reports
    // it as CannotOpen.
    if (QFileInfo(file).exists() && !QFileInfo(file).isFile()) { // a pipe would hold the run, a folder is no file
        showMessage(Message::Error, QStringLiteral("Nie można otworzyć pliku %1: to nie jest zwykły plik.")
                                        .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    QString reason;
    switch (ConfigurationFile::load(file, into, &reason)) {
    case ConfigurationFile::LoadResult::CannotOpen:
        showMessage(Message::Error,
                    QStringLiteral("Nie można otworzyć pliku %1: %2").arg(QDir::toNativeSeparators(file), reason));
        return false;
    case ConfigurationFile::LoadResult::TooShort:
        showMessage(Message::Error, QStringLiteral("Nie można wczytać pliku z konfiguracją!"));
        return false;
    case ConfigurationFile::LoadResult::Loaded:
        break;
    }
    return true;
}

bool CliSession::openPort(bool quiet)
{
    // State of the previous module is reset before connecting, so a failed open leaves no stale
    // serial or message behind.
    m_readBack = emptyConfiguration(); // nothing of the previous module stays
    m_serial.clear();
    m_refused = m_lineLost = false;
    m_lastMessage.clear();
    m_step = Step::Identifying;
    // m_opening routes messages into m_openFailure, and m_quietOpen mutes status lines during a
    // quiet open.
    m_opening = true;
    m_quietOpen = quiet;
    m_openFailure.clear();
    // The same engine call closes in closePort, which makes it only while the port is open.
    m_engine.BitBtnPolaczClick();
    m_opening = m_quietOpen = false;
    if (m_port.isOpen())
        return true;
    m_step = Step::Closed;
    // No such device, busy, not allowed: the window's words, which name the port.
    m_lastMessage = m_openFailure;
    if (!quiet)
        printLine(stdout, QStringLiteral("Błąd: ") + m_lastMessage);
    return false;
}

void CliSession::closePort()
{
    if (m_port.isOpen())
        m_engine.BitBtnPolaczClick();
    m_step = Step::Closed;
}

CliSession::Outcome CliSession::identify(int timeoutMs)
{
    return waitFor([this] { return m_step == Step::Identified; }, timeoutMs);
}

CliSession::Outcome CliSession::readSerial(int timeoutMs)
{
    m_step = Step::ReadingSerial;
    m_engine.readSerialNumber();
    // A timeout of 0 uses the idle interval.
    const Outcome outcome = waitFor([this] { return m_step == Step::Identified; }, timeoutMs ? timeoutMs : m_idleMs);
    if (outcome == Outcome::Done && m_serial.isEmpty()) {
        // Its records could name no module, nor tell it from the next: nothing is written to it.
        m_refused = true;
        showMessage(Message::Error, QStringLiteral("Błąd: moduł nie podał numeru seryjnego; nic nie zostało zapisane."));
        return Outcome::Refused;
    }
    return outcome;
}

QString CliSession::partialWrite() const
{
    // After verification began, every step had been written; for example "(12 z 12)". Otherwise
    // the counter shows how far the write got, such as 5 of 12.
    if (m_reached == Step::Verifying)
        return QStringLiteral("moduł %1 został zapisany (%2 z %2), lecz nie zweryfikowany — zapisz go ponownie")
            .arg(m_serial)
            .arg(m_writeSteps);
    return QStringLiteral("moduł %1 mógł zostać zapisany częściowo (%2 z %3) — zapisz go ponownie")
        .arg(m_serial)
        .arg(m_writeStep)
        .arg(m_writeSteps);
}

QString CliSession::writeResult(Outcome outcome) const
{
    switch (outcome) {
    case Outcome::Done:
        return QStringLiteral("powodzenie");
    case Outcome::Mismatch:
        return QStringLiteral("Niezgodność danych po weryfikacji!");
    case Outcome::AnotherModule:
        return QStringLiteral("inny moduł: zapisywany był %1, weryfikacja odczytała %2 — zapisz oba ponownie")
            .arg(m_serial, m_readBack.Identyfikator.text());
    case Outcome::Refused:
        return m_lastMessage;
    case Outcome::Silent:
        return QStringLiteral("moduł nie odpowiada; ") + partialWrite();
    case Outcome::LineLost:
        return QStringLiteral("połączenie przerwane; ") + partialWrite();
    case Outcome::Interrupted:
        return QStringLiteral("przerwano (%1); ").arg(signalName(m_signal)) + partialWrite();
    }
    // Reached only for a value outside the enumeration.
    return {};
}

Journal::Result CliSession::resultOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return Journal::Result::Success;
    // In a batch the same word also journals a template refused by one module's rules.
    case Outcome::Refused: // the module's rules refused the file: nothing was sent
        return Journal::Result::FileRefused;
    case Outcome::Silent:
        return Journal::Result::ModuleSilent;
    case Outcome::LineLost:
        return Journal::Result::LineLost;
    case Outcome::Interrupted:
        return Journal::Result::Interrupted;
    case Outcome::Mismatch:
        return Journal::Result::Mismatch;
    case Outcome::AnotherModule:
        return Journal::Result::OtherModule;
    }
    // Fallback for a value outside the enumeration.
    return Journal::Result::LineLost;
}

QString CliSession::detailOf(Outcome outcome) const
{
    switch (outcome) {
    case Outcome::Done:
        return {};
    case Outcome::Refused:
        return m_lastMessage;
    case Outcome::Mismatch:
        return m_engine.differences(m_settings, m_readBack).join(QStringLiteral(", "));
    case Outcome::AnotherModule:
        return QStringLiteral("weryfikacja odczytała moduł %1 — zapisz oba ponownie").arg(m_readBack.Identyfikator.text());
    case Outcome::Interrupted:
        return signalName(m_signal) + QStringLiteral("; ") + partialWrite();
    case Outcome::Silent:
    case Outcome::LineLost:
        return partialWrite();
    }
    return {};
}

CliSession::Outcome CliSession::writeModule(const TUstawienie &what)
{
    // Per-write state is reset, including the interrupt grace and the step counts.
    m_settings = what;
    m_refused = false;
    m_verifiedOk = false;
    m_writeStep = 0;
    m_writeSteps = m_engine.writeSteps();
    m_interrupts = 0;
    m_reached = Step::Writing;
    m_step = Step::Writing;
    // The refusal is checked right after this call, so a validation refusal made during it returns
    // before any wait.
    m_engine.BitBtnZapisLicznikClick();
    // Taken after the engine call, so the fingerprint is of the settings as they were validated.
    m_entry.fingerprint = m_engine.fingerprint(m_settings); // as validated: what is sent
    if (m_refused) { // by validation: nothing was sent
        m_step = Step::Identified;
        return Outcome::Refused;
    }
    Outcome outcome = waitFor([this] { return m_step == Step::Done; }, m_idleMs);
    // Kept before the step is reset below, so partialWrite can still tell a write from a
    // verification.
    m_reached = m_step; // what a broken write says, after the step moves on
    if (outcome == Outcome::Done && m_readBack.Identyfikator.text() != m_serial)
        outcome = Outcome::AnotherModule; // swapped mid-write: neither holds what the file says
    else if (outcome == Outcome::Done && !m_verifiedOk)
        outcome = Outcome::Mismatch;
    if (outcome == Outcome::Silent || outcome == Outcome::LineLost || outcome == Outcome::Interrupted) {
        printLine(stdout, partialWrite() + QLatin1Char('.'));
    } else if (outcome == Outcome::AnotherModule) {
        printLine(stdout, QStringLiteral("Błąd: ") + writeResult(outcome) + QLatin1Char('.'));
    }
    // Back to Identified only while the port is open, so a batch can go on with the same module or
    // a new one.
    m_step = m_port.isOpen() ? Step::Identified : Step::Closed;
    return outcome;
}

// Checked before the port is opened, so a read is never wasted on a file that cannot be saved.
bool CliSession::canSave(const QString &file)
{
    const QFileInfo info(file);
    const QFileInfo folder(info.absolutePath());
    QString reason;
    // Reasons in this order: missing folder, unwritable existing file or non-file, no right to
    // create a file in the folder.
    if (!folder.isDir())
        reason = QStringLiteral("folder %1 nie istnieje").arg(QDir::toNativeSeparators(folder.filePath()));
    else if (info.exists() && (!info.isFile() || !info.isWritable()))
        reason = QStringLiteral("plik nie może zostać nadpisany");
    else if (!info.exists() && !folder.isWritable())
        reason = QStringLiteral("brak prawa zapisu w folderze %1").arg(QDir::toNativeSeparators(folder.filePath()));
    if (reason.isEmpty())
        return true;
    showMessage(Message::Error, QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(file), reason));
    return false;
}

bool CliSession::saveRead(const QString &file)
{
    // The bytes the window's "Zapis konfiguracji do pliku" writes after this read.
    const EditorSnapshot editor = Validation::shown(m_settings, traits(false));
    // Unlike a write, a question is accepted here without any note.
    if (const auto issue = Validation::firstIssue(editor, traits(false)); issue && !issue->question) {
        showMessage(Message::Warning, issue->message);
        return false;
    }
    Validation::store(editor, traits(false), m_settings);
    QString reason;
    if (!ConfigurationFile::save(file, m_settings, &reason)) {
        showMessage(Message::Error,
                    QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(file), reason));
        return false;
    }
    printLine(stdout, QStringLiteral("Zapisano konfigurację modułu w pliku %1.").arg(QDir::toNativeSeparators(file)));
    return true;
}

int CliSession::finish(int exit, const QString &ending, Journal::Result result, const QString &detail)
{
    // The ending text is chosen in order: the given ending, then the last message, then a plain
    // no-error text. A stop by signal with no given ending becomes an interruption note. A signal
    // that did not stop the session (the first during a write) is appended as "(po SIG...)".
    QString end = ending.isEmpty() ? (m_lastMessage.isEmpty() ? QStringLiteral("bez błędów") : m_lastMessage) : ending;
    if (m_signal && m_stopped && ending.isEmpty())
        end = QStringLiteral("przerwano (%1)").arg(signalName(m_signal));
    else if (m_signal && !m_stopped)
        end += QStringLiteral(" (po %1)").arg(signalName(m_signal));
    endLog(end);
    // A row is written only after beginEntry, so a refusal before it leaves only the log. A failed
    // row without a detail takes the ending text.
    if (m_entry.start.isValid())
        journal(result, detail.isEmpty() && result != Journal::Result::Success ? end : detail);
    return exit;
}

int CliSession::failed(Outcome outcome)
{
    // A read that broke off: the module as far as it was read (its number comes first), and how far.
    QString progress;
    // For a broken read, the serial comes from what was read back so far, and the progress from
    // the last status line; for example a status ending in "40 z 120" gives "odczyt 40 z 120".
    // With no progress the detail stays empty, and the ending text is used instead.
    if (m_step == Step::Reading) {
        m_serial = m_readBack.Identyfikator.text();
        static const QRegularExpression reached(QStringLiteral("(\\d+ z \\d+)$"));
        if (const QRegularExpressionMatch m = reached.match(m_lastStatus); m.hasMatch())
            progress = QStringLiteral("odczyt ") + m.captured(1);
    }
    const auto withProgress = [&progress](const QString &what) {
        return progress.isEmpty() ? QString() : progress + QStringLiteral("; ") + what;
    };
    switch (outcome) {
    case Outcome::Silent:
        printLine(stdout, QStringLiteral("Błąd: moduł nie odpowiada na porcie %1.").arg(portLabel()));
        m_lastMessage = QStringLiteral("moduł nie odpowiada");
        return finish(ModuleRefused, QString(), Journal::Result::ModuleSilent, withProgress(m_lastMessage));
    case Outcome::Refused:
        return finish(ModuleRefused, QString(), Journal::Result::ModuleRefused);
    case Outcome::Interrupted:
        // Exit 128 plus the signal number.
        return finish(128 + m_signal, QString(), Journal::Result::Interrupted, withProgress(signalName(m_signal)));
    default: // the port closed under the step
        return finish(LineLost, m_lastMessage.isEmpty() ? QStringLiteral("połączenie przerwane") : QString(),
                      Journal::Result::LineLost,
                      withProgress(m_lastMessage.isEmpty() ? QStringLiteral("połączenie przerwane") : m_lastMessage));
    }
}

int CliSession::write(const TUstawienie &fromFile)
{
    // The serial is read first, so a journal row or protocol always names the module that was
    // written.
    if (const Outcome serial = readSerial(); serial != Outcome::Done)
        return failed(serial);
    const Outcome outcome = writeModule(fromFile);
    switch (outcome) {
    case Outcome::Done:
        break;
    case Outcome::Refused: // nothing was sent
        return finish(FileRefused, QString(), Journal::Result::FileRefused);
    case Outcome::Mismatch:
        printLine(stdout, QStringLiteral("Niezgodność danych po weryfikacji! Różnice: ") + detailOf(outcome));
        return finish(LineLost, writeResult(outcome), resultOf(outcome), detailOf(outcome)); // whatever signal came before
    case Outcome::AnotherModule:
    case Outcome::LineLost:
        return finish(LineLost, writeResult(outcome), resultOf(outcome), detailOf(outcome));
    case Outcome::Silent:
        return finish(ModuleRefused, writeResult(outcome), resultOf(outcome), detailOf(outcome));
    case Outcome::Interrupted:
        return finish(128 + m_signal, writeResult(outcome), resultOf(outcome), detailOf(outcome));
    }
    printLine(stdout, QStringLiteral("Programowanie zakończone powodzeniem. Odcisk konfiguracji: ") +
                          m_entry.fingerprint);
    const QString ending = QStringLiteral("Programowanie zakończone powodzeniem.");
    if (!m_report.isEmpty() && !writeProtocol(m_report)) {
        // The module is right, the record is not: a script must see the difference.
        printLine(stdout, QStringLiteral("Moduł zapisany i zweryfikowany, ale protokołu nie zapisano."));
        return finish(ReportMissing, ending, Journal::Result::Success, QStringLiteral("protokołu nie zapisano"));
    }
    // A signal after the first, graceful interrupt still gives exit 128 plus its number, though
    // the module is verified.
    return finish(m_signal ? 128 + m_signal : Success, ending, Journal::Result::Success);
}

bool CliSession::writeProtocol(const QString &path)
{
    // The entry is copied with the serial and module filled in. On success the entry names the
    // file, and journal attaches its bytes.
    ProtocolReport::Content content{m_entry, m_technician, QSysInfo::machineHostName(), m_settings,
                                    traits(m_engine.IsLatch), true};
    content.entry.serial = m_serial;
    content.entry.module = m_engine.moduleName();
    QString error;
    if (ProtocolReport::write(path, content, &error)) {
        m_entry.protocol = QFileInfo(path).fileName();
        m_protocolPath = path;
        return true;
    }
    printLine(stderr, QStringLiteral("veskor-cli: nie można zapisać protokołu: ") + error);
    return false;
}

int CliSession::run(Command command, const QString &file)
{
    // Before anything is refused: a refusal is the log's one note then.
    startLog();
    TUstawienie fromFile = emptyConfiguration();
    // For a read only the output file is checked; a write or compare must load its file before the
    // port opens.
    if (command == Command::Read && !canSave(file))
        return finish(FileRefused, QString(), Journal::Result::FileRefused);
    if (command != Command::Read && !loadFile(file, fromFile))
        return finish(FileRefused, QString(), Journal::Result::FileRefused);

    beginEntry(command == Command::Read    ? QStringLiteral("odczyt")
               : command == Command::Write ? QStringLiteral("zapis")
                                           : QString::fromUtf8("porównanie"),
               file);
    if (!openPort())
        return finish(PortUnavailable, QString(), Journal::Result::PortUnavailable, m_openFailure);
    if (const Outcome identified = identify(kIdentifyTimeoutMs); identified != Outcome::Done)
        return failed(identified);
    if (command == Command::Write)
        return write(fromFile);

    m_step = Step::Reading;
    m_engine.BitBtnOdczytLicznikClick();
    if (const Outcome read = waitFor([this] { return m_step == Step::Done; }, m_idleMs); read != Outcome::Done)
        return failed(read);
    // The serial is taken from what was read, so that the row names the module.
    m_serial = m_readBack.Identyfikator.text();
    m_entry.fingerprint = m_engine.fingerprint(m_readBack);
    printLine(stdout, QStringLiteral("Odcisk konfiguracji modułu: ") + m_entry.fingerprint);
    if (command == Command::Read)
        return saveRead(file) ? finish(Success, QString(), Journal::Result::Success)
                              : finish(FileRefused, QString(), Journal::Result::FileRefused);

    // What a write of the file would send, against what the module holds.
    Validation::store(Validation::shown(fromFile, traits(m_engine.IsLatch)), traits(m_engine.IsLatch), fromFile);
    const QStringList differences = m_engine.differences(fromFile, m_readBack);
    if (differences.isEmpty()) {
        printLine(stdout, QStringLiteral("Moduł zawiera konfigurację z pliku %1.").arg(QDir::toNativeSeparators(file)));
        return finish(Success, QStringLiteral("zgodna z plikiem"), Journal::Result::Success);
    }
    printLine(
        stdout,
        QStringLiteral("Moduł zawiera inną konfigurację niż plik %1. Różnice:").arg(QDir::toNativeSeparators(file)));
    for (const QString &d : differences)
        printLine(stdout, QStringLiteral("  ") + d);
    // Differences give the same exit code as a lost line, with a Mismatch row.
    return finish(LineLost, QStringLiteral("różnice: ") + differences.join(QStringLiteral(", ")),
                  Journal::Result::Mismatch, differences.join(QStringLiteral(", ")));
}
