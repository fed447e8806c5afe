/*
 * Drives LinkEngine through a FakeSerialPort attached to a simulated ModuleModel, with a FakeHost
 * recording statuses, button states, shown configurations and verification results. Each test gets
 * a fresh host, port and engine from init, then calls connectTo, which resets the module, connects
 * and empties what the connection left behind. Tests then click the engine's read, write or
 * connect buttons and pump the port, or deliver chosen bytes by hand. They compare the
 * three-character request codes sent against the expected order, and the decoded records against
 * the module's registers. The helpers codes, book and toWrite build the expected lists and the
 * configuration to write.
 */
#include "FakeHost.h"

#include <functional>
#include "FakeSerialPort.h"
#include "Frames.h"
#include "LinkEngine.h"
#include "ModuleModel.h"

#include <QTest>

#include <iterator>

using Family = ModuleModel::Family;

namespace {
// Keeps three bytes from each frame, starting after the first byte, so a frame carrying the
// request "G30" there yields "G30".
QList<QByteArray> codes(const QList<QByteArray> &frames)
{
    QList<QByteArray> out;
    for (const QByteArray &f : frames)
        out << f.mid(1, 3);
    return out;
}

// Builds the book entry codes in order, with the entry index as one hex digit; book('S', 3) gives
// "S60", "S61", "S62".
QList<QByteArray> book(char direction, int entries)
{
    QList<QByteArray> out;
    for (int i = 0; i < entries; ++i)
        out << QByteArray(1, direction) + '6' + "0123456789ABCDEF"[i];
    return out;
}

// A configuration to write, different from the module's sample registers.
TUstawienie toWrite()
{
    TUstawienie u = emptyConfiguration();
    u.Pin.setText("4321");
    u.Centrum.setText("+48601000999");
    u.AccessCode.setText("1111");
    u.MeterPassword.setText("abc       ");
    // Kind 2 with hour 6 and minute 15 is what the write test expects to find sent as S70 with
    // "00,0615".
    u.Harmonogram_rodzaj = 2;
    u.Harmonogram_godzina = 6;
    u.Harmonogram_minuta = 15;
    // Only entries 0 and 2 are filled, so the write test expects entry 1 to go out as S61 with
    // empty text.
    u.Telefony[0].setText("+48601234567");
    u.C[0] = true;
    u.L[0] = true;
    u.Telefony[2].setText("+48700100200");
    u.S[2] = true;
    u.AllNumbers = true;
    return u;
}
} // namespace

class TestSequences : public QObject {
    Q_OBJECT
private:
    // The host, port and engine are rebuilt by init and deleted by cleanup for every test, so no
    // state carries between tests.
    FakeHost *host = nullptr;
    FakeSerialPort *port = nullptr;
    LinkEngine *engine = nullptr;
    // Held by value and only reset by connectTo; the port is given its address, so it lives as
    // long as the test object.
    ModuleModel module;

    void connectTo(Family family, const QByteArray &version)
    {
        // A fresh model drops register changes and store quirks that an earlier test set.
        module = ModuleModel();
        module.setIdentity(family, version);
        port->attach(&module);
        engine->BitBtnPolaczClick();
        port->pump();
        QVERIFY(!engine->IsWaitHeader);
        // Drains the frames and statuses from connecting, so each test sees only its own exchange.
        port->takeSent();
        host->statuses.clear();
    }

    // Runs the exchange until `code` is asked; the module's own answer to it is then held back.
    void runUntilAsked(const QByteArray &code)
    {
        QList<QByteArray> asked;
        // Steps one pump at a time, giving up after 200 steps.
        for (int i = 0; i < 200; ++i) {
            asked << codes(port->takeSent());
            if (!asked.isEmpty() && asked.last() == code) {
                // Drops the module's queued answer so the test can deliver its own answer, or
                // none.
                port->pending.clear();
                return;
            }
            port->pump(1);
        }
        QFAIL(qPrintable("never asked " + code));
    }

private slots:
    void init()
    {
        host = new FakeHost;
        port = new FakeSerialPort;
        engine = new LinkEngine(port, host);
    }
    void cleanup()
    {
        // The engine was built on the port and host, so it goes first.
        delete engine;
        delete port;
        delete host;
    }

    // A fingerprint names what the verification compares, and nothing else but the
    // secrets; the verification names each difference by its field.
    void theFingerprintFollowsWhatIsVerified_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("same");
        QTest::addColumn<QString>("named"); // by the verification
        // Columns: the change made, whether the fingerprint stays equal, and the text
        // differences() joins. The secrets keep the fingerprint equal but are still named.
        QTest::newRow("PIN") << "PIN" << true << "PIN";
        QTest::newRow("access code") << "access code" << true << "Kod autoryzacyjny";
        QTest::newRow("password") << "password" << true << "Hasło do licznika";
        // Fields outside the comparison: they neither change the fingerprint nor show in the
        // differences.
        for (const char *same : {"serial", "modem", "entry 9 of an 8-entry book"})
            QTest::newRow(same) << same << true << "";
        // Entries are named from 1, so Telefony[2] appears as "numer 3".
        QTest::newRow("entry 3") << "entry 3" << false << "numer 3";
        QTest::newRow("right S of entry 2") << "right S of entry 2" << false << "uprawnienia numeru 2";
        QTest::newRow("right C of entry 3") << "right C of entry 3" << false << "uprawnienia numeru 3";
        QTest::newRow("right L of entry 1") << "right L of entry 1" << false << "uprawnienia numeru 1";
        QTest::newRow("any number") << "any number" << false << "Wyślij SMS na dowolny numer";
        QTest::newRow("schedule") << "schedule" << false << "Harmonogram";
        QTest::newRow("centre") << "centre" << false << "Centrum SMS";
    }
    void theFingerprintFollowsWhatIsVerified()
    {
        QFETCH(QString, change);
        QFETCH(bool, same);
        QFETCH(QString, named);
        // RW5GSM 1.03 is taken as the module with the 8-entry book, so Telefony[8] lies past it.
        connectTo(Family::RW5GSM, "1.03");
        const TUstawienie u = toWrite();
        TUstawienie v = u;
        const QMap<QString, std::function<void()>> changes = {
            {"PIN", [&] { v.Pin.setText("9999"); }},         {"access code", [&] { v.AccessCode.setText("1"); }},
            {"password", [&] { v.MeterPassword.setText("x"); }}, {"serial", [&] { v.Identyfikator.setText("1"); }},
            {"modem", [&] { v.Modem[0].setText("AT"); }},     {"entry 9 of an 8-entry book", [&] { v.Telefony[8].setText("+48601"); }},
            {"entry 3", [&] { v.Telefony[2].setText("+48601"); }}, {"right S of entry 2", [&] { v.S[1] = !v.S[1]; }},
            {"right C of entry 3", [&] { v.C[2] = !v.C[2]; }}, {"right L of entry 1", [&] { v.L[0] = !v.L[0]; }},
            {"any number", [&] { v.AllNumbers = !v.AllNumbers; }},
            {"schedule", [&] { v.Harmonogram_minuta ^= 1; }}, {"centre", [&] { v.Centrum.setText("+48602"); }}};
        // Applies exactly one change, the one named by the row, to the copy v.
        changes.value(change)();
        QCOMPARE(engine->fingerprint(v) == engine->fingerprint(u), same);
        // The fingerprint is 16 long whatever the configuration.
        QCOMPARE(engine->fingerprint(u).size(), 16);
        QCOMPARE(engine->differences(u, v).join(", "), named);
    }

    void readAsksInOrderAndCountsToItsTotal_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("scheduleOn");
        QTest::addColumn<QString>("last");
        // Schedule on and off give the same total, so the total does not count the optional G70
        // request.
        QTest::newRow("MKV 01.12, schedule on") << int(Family::MKV) << QByteArray("01.12") << true << "26 z 26";
        QTest::newRow("MKV 01.12, schedule off") << int(Family::MKV) << QByteArray("01.12") << false << "26 z 26";
        QTest::newRow("MKV 01.15l") << int(Family::MKV) << QByteArray("01.15l") << true << "26 z 26";
        QTest::newRow("MKV 02.00l") << int(Family::MKV) << QByteArray("02.00l") << true << "27 z 27";
        QTest::newRow("RW-5") << int(Family::RW5GSM) << QByteArray("1.03") << false << "19 z 19";
    }

    void readAsksInOrderAndCountsToItsTotal()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, version);
        QFETCH(bool, scheduleOn);
        QFETCH(QString, last);
        connectTo(Family(family), version);
        // The module's G80 register turns the schedule on or off; G70 is asked only when it is on.
        module.setRegister("G80", scheduleOn ? "1" : "0");
        // L[5] is set beforehand in both records. A module without the extended book must leave it
        // true, while one with the book overwrites it from the read.
        host->readBack.L[5] = true; // a module without the extended book leaves L alone
        host->settings.L[5] = true;

        engine->BitBtnOdczytLicznikClick();
        QVERIFY(!engine->TimerWatchDog().isActive()); // starting does not arm it
        // The read button is disabled from the moment the read starts.
        QVERIFY(!host->buttons[LinkHost::Button::OdczytLicznik]);
        port->pump();

        // The fixed part of the read order. G70 and GA0 follow only when they apply, then one
        // request for each book entry.
        QList<QByteArray> expected = {"G00", "G10", "G20", "G30", "G40", "G41", "G42", "G43", "G90", "G80"};
        if (scheduleOn)
            expected << "G70";
        if (module.hasExtendedBook())
            expected << "GA0";
        expected << book('G', module.maxNumbers());
        QCOMPARE(codes(port->takeSent()), expected);

        // The first status counts from 1 and carries the total; with "26 z 26", the last split
        // word "26" gives "1 z 26".
        QCOMPARE(host->statuses.first(),
                 QStringLiteral("Status: Odczyt konfiguracji 1 z %1").arg(last.split(' ').last()));
        // The second-to-last status is the final progress step, and the last one is the connected
        // state.
        QCOMPARE(host->statuses.at(host->statuses.size() - 2), QStringLiteral("Status: Odczyt konfiguracji ") + last);
        QCOMPARE(host->status(), QStringLiteral("Status: Połączony"));
        QVERIFY(!engine->IsReading);
        // The book counter is back to 0 once the read ends.
        QCOMPARE(engine->Ksiazka, 0);
        QVERIFY(host->buttons[LinkHost::Button::ZapisPlik] && host->buttons[LinkHost::Button::OdczytLicznik]);
        // A plain read shows the configuration once and reports no verification.
        QCOMPARE(host->shownConfigurations, 1);
        QVERIFY(host->verificationResults.isEmpty());

        // Decoded into the read-back record, then copied into the settings.
        const TUstawienie &u = host->settings;
        QCOMPARE(u.Identyfikator.text(), QStringLiteral("40012345"));
        QCOMPARE(u.Pin.text(), QStringLiteral("1234"));
        QCOMPARE(u.Modem[2].text(), QStringLiteral("AT+CSCS=\"GSM\""));
        QCOMPARE(u.MeterPassword.text(), QStringLiteral("licznik   "));
        QCOMPARE(int(u.Harmonogram_rodzaj), scheduleOn ? 1 : 0);
        QCOMPARE(u.Telefony[1].text(), QStringLiteral("+48502765432"));
        QCOMPARE(bool(u.L[0]), module.hasExtendedBook());
        QVERIFY(module.hasExtendedBook() ? !u.L[5] : bool(u.L[5]));
    }

    void writeSendsInOrderThenVerifies_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QList<QByteArray>>("opening");
        QTest::addColumn<QString>("last");
        const QList<QByteArray> latched = {"S10", "S10", "S20", "S90", "S30"};
        // 01.12 opens by sending S20 twice and then S30. The latched versions and the RW-5 send
        // S10 twice, then S20, S90 and S30.
        QTest::newRow("MKV 01.12") << int(Family::MKV) << QByteArray("01.12") << QList<QByteArray>{"S20", "S20", "S30"}
                                   << "20 z 20";
        QTest::newRow("MKV 01.15l") << int(Family::MKV) << QByteArray("01.15l") << latched << "22 z 22";
        QTest::newRow("MKV 02.00l") << int(Family::MKV) << QByteArray("02.00l") << latched << "23 z 23";
        QTest::newRow("RW-5") << int(Family::RW5SMS) << QByteArray("2.0") << latched << "15 z 15";
    }

    // What each kind of answer does in each state: only the answer to the request
    // just sent (or, writing, an ACK) moves the sequence on; anything else is dropped.
    void answerDispatchTable_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<QByteArray>("awaited");
        QTest::addColumn<QByteArray>("answerTo"); // the request the delivered answer belongs to; "ACK"
        QTest::addColumn<QByteArray>("next");     // the request that follows; empty: none, nothing changes
        // The first three columns pick the state, the request being awaited and the request whose
        // answer is delivered.
        QTest::newRow("read, expected") << false << QByteArray("G30") << QByteArray("G30") << QByteArray("G40");
        QTest::newRow("read, repeated") << false << QByteArray("G30") << QByteArray("G20") << QByteArray();
        // Book entries are matched exactly: an answer for the entry before or after the one asked
        // is dropped.
        QTest::newRow("read, wrong entry") << false << QByteArray("G65") << QByteArray("G64") << QByteArray();
        QTest::newRow("read, later entry") << false << QByteArray("G65") << QByteArray("G66") << QByteArray();
        QTest::newRow("read, ACK") << false << QByteArray("G30") << QByteArray("ACK") << QByteArray();
        // While writing, an ACK for S30 moves on to S80.
        QTest::newRow("write, ACK") << true << QByteArray("S30") << QByteArray("ACK") << QByteArray("S80");
        QTest::newRow("write, read answer") << true << QByteArray("S30") << QByteArray("G20") << QByteArray();
        // G10 here is asked during the verification read that follows the write, so an ACK there
        // moves nothing.
        QTest::newRow("verification, ACK") << true << QByteArray("G10") << QByteArray("ACK") << QByteArray();
    }

    void answerDispatchTable()
    {
        QFETCH(bool, writing);
        QFETCH(QByteArray, awaited);
        QFETCH(QByteArray, answerTo);
        QFETCH(QByteArray, next);
        connectTo(Family::MKV, "02.00l");
        host->settings = toWrite();
        if (writing)
            engine->BitBtnZapisLicznikClick();
        else
            engine->BitBtnOdczytLicznikClick();
        runUntilAsked(awaited);
        // The step counter and the writing flag are recorded before delivery, so the effect of
        // that one answer can be measured.
        const int step = engine->ACount_Order;
        const bool wasWriting = engine->IsWritening;
        // Either a lone ACK byte, or the module's full answer frame to the named request.
        port->deliver(answerTo == "ACK" ? QByteArray("\x06") : module.answer(answerTo, false, {}));
        QCOMPARE(codes(port->takeSent()), next.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{next});
        // The counter advances by exactly one when the answer is accepted, and not at all when it
        // is dropped.
        QCOMPARE(engine->ACount_Order, next.isEmpty() ? step : step + 1);
        QCOMPARE(engine->IsWritening, wasWriting);
        if (next.isEmpty())
            QVERIFY(!Frames::hasAck(engine->IrDABuffer) && !Frames::hasAnswerEnd(engine->IrDABuffer));
    }

    // A late answer and the start of the awaited one in one chunk: the rest is awaited, not an empty field.
    void aStaleAnswerThenTheStartOfTheAwaitedOne()
    {
        connectTo(Family::MKV, "02.00l");
        engine->BitBtnOdczytLicznikClick();
        runUntilAsked("G30");
        const QByteArray awaited = module.answer("G30", false, {});
        // The G20 answer comes late, and only the first 6 bytes of the G30 answer come with it.
        // The engine must wait for the rest rather than take G30 as empty.
        port->deliver(module.answer("G20", false, {}) + awaited.left(6));
        QVERIFY(port->takeSent().isEmpty());
        port->deliver(awaited.mid(6));
        QCOMPARE(codes(port->takeSent()), QList<QByteArray>{"G40"});
        // The two pieces were joined: the centre field holds the whole G30 register.
        QCOMPARE(host->readBack.Centrum.bytes(), module.reg("G30"));
    }

    void writeSendsInOrderThenVerifies()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, version);
        QFETCH(QList<QByteArray>, opening);
        QFETCH(QString, last);
        connectTo(Family(family), version);
        host->settings = toWrite();

        engine->BitBtnZapisLicznikClick();
        // Clicking write validates the editor once before anything is sent.
        QCOMPARE(host->validations, 1);
        QVERIFY(engine->IsWaitS00);
        // One pump delivers only the acknowledgement of the opening frame.
        port->pump(1); // the opening frame's acknowledgement
        QVERIFY(!engine->IsWaitS00);
        QVERIFY(!Frames::hasAck(engine->IrDABuffer)); // used up: the next frame waits for its own
        port->pump();

        QList<QByteArray> expected = opening;
        // toWrite's schedule is on, so S80 is followed by S70 with the time.
        expected << "S80"
                 << "S70"; // daily: on, then the time
        if (module.hasExtendedBook())
            expected << "SA0";
        expected << book('S', module.maxNumbers());
        // After the writes, the verification rereads everything. G70 is always asked here, because
        // the written schedule is on.
        expected << "G00"
                 << "G10"
                 << "G20"
                 << "G30"
                 << "G40"
                 << "G41"
                 << "G42"
                 << "G43"
                 << "G90"
                 << "G80"
                 << "G70";
        if (module.hasExtendedBook())
            expected << "GA0";
        expected << book('G', module.maxNumbers());
        const QList<QByteArray> sent = port->takeSent();
        QCOMPARE(codes(sent), expected);
        // Hour 6 and minute 15 from toWrite go out as "0615" after "00,".
        QVERIFY(sent.contains(Frames::writeRequest("S70", "00,0615")));
        QVERIFY(sent.contains(Frames::writeRequest("S61", "")));

        QVERIFY(host->statuses.contains(QStringLiteral("Status: Zapis konfiguracji ") + last));
        // Progress stops at its total; with "20 z 20", no status starts "Zapis konfiguracji 21 z".
        QVERIFY(!host->statuses.contains(
            QStringLiteral("Status: Zapis konfiguracji %1 z").arg(last.split(' ').first().toInt() + 1)));
        QCOMPARE(host->verificationResults, QList<bool>{true});
        QCOMPARE(host->status(), QStringLiteral("Status: Połączony"));
        // The module now stores the PIN from toWrite rather than its sample.
        QCOMPARE(module.reg("G20"), QByteArray("4321"));
        // The engine is not left both verifying and reading.
        QVERIFY(!engine->IsVerification || !engine->IsReading);
    }

    void scheduleOffWritesS80ZeroAndNoTime()
    {
        connectTo(Family::MKV, "01.15l");
        host->settings = toWrite();
        host->settings.Harmonogram_rodzaj = 0; // as storing leaves an inactive schedule
        host->settings.Harmonogram_godzina = 0;
        host->settings.Harmonogram_minuta = 0;
        engine->BitBtnZapisLicznikClick();
        port->pump();
        const QList<QByteArray> sent = port->takeSent();
        // A schedule of kind 0 is written as S80 with "0", and no time follows.
        QVERIFY(sent.contains(Frames::writeRequest("S80", "0")));
        QVERIFY(!codes(sent).contains("S70"));
        QVERIFY(!codes(sent).contains("SA0"));
        QCOMPARE(host->verificationResults, QList<bool>{true});
    }

    void aDifferenceFailsTheVerificationAndKeepsWhatWasWritten()
    {
        connectTo(Family::MKV, "02.00l");
        host->settings = toWrite();
        module.setStoreDifferently("S62"); // stores "+48700100200,X": the schedule right is lost
        engine->BitBtnZapisLicznikClick();
        port->pump();
        QCOMPARE(host->verificationResults, QList<bool>{false});
        // A failed verification shows no configuration, and the settings keep what was written
        // while the read-back shows what was stored.
        QCOMPARE(host->shownConfigurations, 0);
        QCOMPARE(host->settings.Telefony[2].text(), QStringLiteral("+48700100200"));
        QVERIFY(host->settings.S[2]);
        QVERIFY(!host->readBack.S[2]);
        QCOMPARE(host->status(), QStringLiteral("Status: Połączony"));
    }

    // The verification catches a difference in every field it compares, one at a time.
    void everyComparedFieldFailsTheVerification_data()
    {
        // The row index picks the switch case below, so the names must stay in the same order as
        // the cases.
        QTest::addColumn<int>("field");
        const char *fields[] = {"Pin", "Centrum", "AccessCode", "MeterPassword", "kind",
                                "day", "hour",    "minute",     "number",        "S",
                                "C",   "L",       "AllNumbers", "S gained", "C gained", "L gained"};
        for (int i = 0; i < int(std::size(fields)); ++i)
            QTest::newRow(fields[i]) << i;
    }

    void everyComparedFieldFailsTheVerification()
    {
        QFETCH(int, field);
        connectTo(Family::MKV, "02.00l"); // latched, extended book: every field is compared
        host->settings = toWrite();
        // A read-back equal to the settings must pass before any single field is changed.
        host->readBack = host->settings;
        QVERIFY(engine->verificationSucceeded());
        TUstawienie &o = host->readBack;
        switch (field) {
        case 0:
            o.Pin.setText("9999");
            break;
        case 1:
            o.Centrum.setText("+48600000000");
            break;
        case 2:
            o.AccessCode.setText("0000");
            break;
        case 3:
            o.MeterPassword.setText("zzz       ");
            break;
        case 4:
            o.Harmonogram_rodzaj = 0;
            break;
        case 5:
            o.Harmonogram_dzien = 31;
            break;
        case 6:
            o.Harmonogram_godzina = 23;
            break;
        case 7:
            o.Harmonogram_minuta = 59;
            break;
        case 8:
            o.Telefony[2].setText("+48700100201");
            break;
        case 9:
            o.S[2] = !o.S[2];
            break;
        case 10:
            o.C[0] = !o.C[0];
            break;
        case 11:
            o.L[0] = !o.L[0];
            break;
        case 12:
            o.AllNumbers = !o.AllNumbers;
            break;
        default: // a right the technician did not give counts as much as a lost one
            (field == 13 ? o.S[0] : field == 14 ? o.C[2] : o.L[2]) = true;
        }
        QVERIFY(!engine->verificationSucceeded());
    }

    void lIsVerifiedOnModulesWithTheExtendedBook()
    {
        connectTo(Family::MKV, "02.00l");
        host->settings = toWrite();
        module.setStoreDifferently("S60"); // stores "+48601234567,CX": L lost
        engine->BitBtnZapisLicznikClick();
        port->pump();
        QCOMPARE(host->verificationResults, QList<bool>{false});
    }

    void aNegativeAcknowledgementIsIgnored()
    {
        connectTo(Family::MKV, "01.12");
        host->settings = toWrite();
        // With the port detached nothing answers on its own; every byte below is delivered by
        // hand.
        port->attach(nullptr);
        engine->BitBtnZapisLicznikClick();
        port->deliver(QByteArray(1, Frames::ACK)); // opening
        port->deliver(QByteArray(1, Frames::ACK)); // S20 again
        port->takeSent();
        port->deliver("\x15"); // NAK of S30
        // A NAK sends nothing and keeps S30 as the command; the next ACK then moves on to S80.
        QVERIFY(port->takeSent().isEmpty());
        QCOMPARE(engine->S_Command, QByteArray("S30"));
        port->deliver(QByteArray(1, Frames::ACK));
        QCOMPARE(codes(port->takeSent()), QList<QByteArray>{"S80"});
    }

    void echoesCompleteNothing()
    {
        connectTo(Family::MKV, "02.00l");
        // With the port's echo switched on, a read still ends connected and a write still
        // verifies.
        port->echo = true;
        engine->BitBtnOdczytLicznikClick();
        port->pump();
        QCOMPARE(host->status(), QStringLiteral("Status: Połączony"));
        host->settings = toWrite();
        engine->BitBtnZapisLicznikClick();
        port->pump();
        QCOMPARE(host->verificationResults, QList<bool>{true});
    }

    void watchdogRepeatsOnlyTheFirstRequest()
    {
        connectTo(Family::MKV, "02.00l");
        // Detached, so only the test's deliveries reach the engine.
        port->attach(nullptr); // silent
        engine->BitBtnOdczytLicznikClick();
        port->takeSent();
        port->deliver(Frames::readRequest("G00")); // an echo arms the watchdog
        QVERIFY(engine->TimerWatchDog().isActive());
        // Firing the watchdog while G00 is awaited sends G00 again and empties the receive buffer.
        engine->TimerWatchDogTimer();
        QCOMPARE(codes(port->takeSent()), QList<QByteArray>{"G00"});
        QVERIFY(engine->IrDABuffer.isEmpty());

        port->attach(&module);
        port->deliver(module.answer("G00", false, {}));
        // The G00 answer ends the wait for it and disarms the watchdog.
        QVERIFY(!engine->IsWaitG00);
        QVERIFY(!engine->TimerWatchDog().isActive());
        port->takeSent();
        port->pending.clear(); // the G10 answer is lost
        engine->TimerWatchDogTimer();
        QVERIFY(port->takeSent().isEmpty()); // later requests are never repeated

        // Writing: the opening frame is repeated, with the tag emptied.
        engine->BitBtnPolaczClick();
        engine->BitBtnPolaczClick();
        port->pump();
        port->attach(nullptr);
        host->settings = toWrite();
        engine->BitBtnZapisLicznikClick();
        port->takeSent();
        // Any byte arriving here lets the watchdog repeat the opening write.
        port->deliver("?");
        engine->TimerWatchDogTimer();
        QCOMPARE(port->takeSent(), QList<QByteArray>{Frames::writeRequest("S10", "1111")});
        // The repeated opening frame is S10 with the text "1111", and the command tag is cleared.
        QVERIFY(engine->S_Command.isEmpty());
    }

    void anInvalidEditorSendsNothing()
    {
        connectTo(Family::MKV, "02.00l");
        // A failed editor validation stops the write before any frame is sent.
        host->validationPasses = false;
        engine->BitBtnZapisLicznikClick();
        QVERIFY(port->takeSent().isEmpty());
        QVERIFY(!engine->IsWritening);
    }

    void closingThePortMidReadCopiesNothing()
    {
        connectTo(Family::MKV, "02.00l");
        host->settings = toWrite();
        engine->BitBtnOdczytLicznikClick();
        // Twelve single steps leave the read unfinished.
        port->pump(12);
        QVERIFY(engine->IsReading);
        // Clicking connect now closes the port, which clears the reading flags and resets the book
        // counter.
        engine->BitBtnPolaczClick();
        QVERIFY(!engine->IsReading && !engine->IsWaitG00);
        QCOMPARE(engine->Ksiazka, 0);
        // The settings still hold toWrite's PIN, and nothing was shown.
        QCOMPARE(host->settings.Pin.text(), QStringLiteral("4321"));
        QCOMPARE(host->shownConfigurations, 0);

        // The next connection reads from the start.
        engine->BitBtnPolaczClick();
        port->pump();
        engine->BitBtnOdczytLicznikClick();
        port->pump();
        QCOMPARE(host->status(), QStringLiteral("Status: Połączony"));
        // A full read after reconnecting replaces the settings with the module's sample PIN.
        QCOMPARE(host->settings.Pin.text(), QStringLiteral("1234"));
    }
};

QTEST_GUILESS_MAIN(TestSequences)
#include "tst_sequences.moc"
