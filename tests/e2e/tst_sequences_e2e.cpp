/*
 * Drives the real main window through its read and write buttons against a simulated module on a
 * pseudo-terminal, then checks the editor, the simulator's registers and frame log, the message
 * window, the protocol PDF, the journal and the session log. Each test function gets a fresh
 * SimulatedSession in init, which starts the simulator. start() then sets the module's identity,
 * opens the window, connects and clears the simulator's log, so any later count of requests or
 * frames covers only what follows the connection. read() and writeAndVerify() treat the status
 * line's return to the connected text as the end of a sequence. cleanup deletes the session after
 * each test.
 */
#include "SimulatedSession.h"
#include "uKomunikat.h"

#include <QCheckBox>
#include <QDir>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

#include <algorithm>

// Reading, writing and verifying through the real window and the real port,
// against the simulator on a pseudo-terminal.
class TestSequencesEndToEnd : public QObject {
    Q_OBJECT
private:
    // Made in init and deleted in cleanup around every test function; sim and form point into it,
    // so they are only usable between those two.
    SimulatedSession *s = nullptr;
    // The session's own simulator, not owned here.
    TestSimulator *sim = nullptr;
    // Null until start() runs; tests that use the window must call start() first.
    TMainForm *form = nullptr;

    // Finds a child widget of the session's window by object name, cast to T.
    template <typename T = QWidget> T *c(const char *name) { return s->c<T>(name); }
    void click(const char *button) { s->click(button); }

    // The identity must be set before the window connects, because the tooltip is checked right
    // after connecting. The log is cleared last, so the request counts and frame checks cover only
    // the read and the write.
    void start(TestSimulator::Family family, const QByteArray &version)
    {
        sim->setIdentity(family, version);
        s->openWindow();
        form = s->form.get();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(s->connectModule());
        sim->clearLog();
    }

    // The status line returning to the connected text marks the end of the read. The 10 s timeout
    // leaves room for the 4800 baud runs.
    void read()
    {
        click("BitBtnOdczytLicznik");
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), QStringLiteral("Status: Połączony"), 10000);
    }

    // Writes what the editor holds, waits for the verdict in the message window and closes it.
    void writeAndVerify(QString *verdict)
    {
        // Both the message window and the settled status are awaited, so the verdict label is read
        // only once writing and verifying are over.
        click("BitBtnZapisLicznik");
        QTRY_VERIFY_WITH_TIMEOUT(form->komunikatForm(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), QStringLiteral("Status: Połączony"), 10000);
        *verdict = form->komunikatForm()->LabelKomunkat->text();
        // A QPointer turns null when the message window is destroyed, which is how the wait below
        // knows that OK closed it.
        QPointer<TKomunikatForm> k = form->komunikatForm();
        QTest::mouseClick(k->BitBtnOK, Qt::LeftButton);
        QTRY_VERIFY(!k);
    }
    // Any verdict other than the success text fails the calling test.
    void expectSuccessfulWrite()
    {
        QString verdict;
        writeAndVerify(&verdict);
        QCOMPARE(verdict, QStringLiteral("Programowanie zakończone powodzeniem."));
    }

private slots:
    // A new session per test function, so no simulator state, registers or logs carry over between
    // tests.
    void init()
    {
        s = new SimulatedSession;
        // This is set before any window exists, so the logs found later at AppLocalDataLocation
        // and the journal at GenericDataLocation belong to this session's folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(s->dir.filePath("data"))); // the window's logs: this test's own
        QVERIFY(s->startSimulator());
        sim = &s->sim;
        form = nullptr;
    }
    void cleanup() { delete s; }

    // family is stored as an int so it can be fetched. requests is how many request codes a full
    // read of that kind leaves in the simulator's log: 27, 27, 28 and 20 per row.
    void readsEachModuleKindIntoTheEditor_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<int>("requests");
        QTest::newRow("MKV 01.12") << int(TestSimulator::Family::MKV) << QByteArray("01.12") << 27;
        QTest::newRow("MKV 01.15l") << int(TestSimulator::Family::MKV) << QByteArray("01.15l") << 27;
        QTest::newRow("MKV 02.00l") << int(TestSimulator::Family::MKV) << QByteArray("02.00l") << 28;
        QTest::newRow("RW-5/GSM") << int(TestSimulator::Family::RW5GSM) << QByteArray("1.03") << 20;
    }

    void readsEachModuleKindIntoTheEditor()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, version);
        QFETCH(int, requests);
        start(TestSimulator::Family(family), version);
        // The module as it names itself, on the status line's tooltip; its number once read.
        const QString module = (family == int(TestSimulator::Family::MKV) ? "MKV " : "RW-5 ") + version;
        const auto tip = [&] { return form->findChild<QLabel *>("StatusBarMainPanel")->toolTip(); };
        QCOMPARE(tip(), QStringLiteral("Moduł: ") + module);
        read();
        // The serial number is added to the tooltip only once a read has taken it from the module.
        QCOMPARE(tip(), QStringLiteral("Moduł: ") + module + QStringLiteral(", numer seryjny 40012345"));
        // The log was cleared in start(), so this counts the read's requests alone.
        QCOMPARE(sim->requestCodes().size(), requests);
        QCOMPARE(c<QLineEdit>("EditIdentyfikator")->text(), QStringLiteral("40012345"));
        QCOMPARE(c<QLineEdit>("EditPin")->text(), QStringLiteral("1234"));
        QCOMPARE(c<QLineEdit>("EditCentrum")->text(), QStringLiteral("601000310"));
        QCOMPARE(c<QLineEdit>("EditDzien")->text(), QStringLiteral("5"));
        QCOMPARE(c<QLineEdit>("FlatEditMinuta")->text(), QStringLiteral("30"));
        QCOMPARE(c<QLineEdit>("EditInicjalizacja2")->text(), QStringLiteral("AT+CNMI=2,1,0,0,0"));
        QCOMPARE(c<QLineEdit>("EditKsiazka02")->text(), QStringLiteral("502765432"));
        QVERIFY(c<QCheckBox>("CheckBoxS01")->isChecked());
        // The extended book box follows the simulated model. Box 09 is enabled only for models
        // holding 16 numbers.
        QCOMPARE(c<QCheckBox>("CheckBoxL01")->isChecked(), sim->model().hasExtendedBook());
        QCOMPARE(c<QWidget>("CheckBox09")->isEnabled(), sim->model().maxNumbers() == 16);
        QVERIFY(c<QWidget>("BitBtnZapisPlik")->isEnabled());
    }

    void writesVerifiesAndReportsSuccess()
    {
        start(TestSimulator::Family::MKV, "02.00l");
        read();
        // The changed PIN and book entry are checked afterwards in the simulator's registers G20
        // and G60, as the module stored them.
        c<QLineEdit>("EditPin")->setText("4321");
        c<QLineEdit>("EditKsiazka01")->setText("600700800");
        // The password as typed, onto the line byte for byte; what it cannot carry became a space.
        auto *pwd = c<QLineEdit>("edtMeterPwd");
        // The password is typed as key events rather than set, so the field's own input handling
        // applies. The non-ASCII letter is sent as a key carrying only its text.
        pwd->setFocus();
        pwd->selectAll();
        QTest::keyClicks(pwd, "a~ {}[x");
        QTest::sendKeyEvent(QTest::Click, pwd, Qt::Key_unknown, QStringLiteral("\u00f3"), Qt::NoModifier);
        QTest::keyClicks(pwd, ")");
        expectSuccessfulWrite();
        const QList<TestSimulator::Frame> log = sim->log();
        // Only frames the simulator received count, so the window's own log cannot satisfy this.
        QVERIFY(std::any_of(log.cbegin(), log.cend(), [](const TestSimulator::Frame &f) {
            return f.received && f.bytes == QByteArray("\x01S90\x02[a~ {}[x   ]\x04");
        }));
        // The book entry was typed without a prefix and is stored as "+48600700800,CSL".
        QCOMPARE(sim->reg("G20"), QByteArray("4321"));
        QCOMPARE(sim->reg("G60"), QByteArray("+48600700800,CSL"));
        QCOMPARE(form->komunikatForm(), nullptr);
        QVERIFY(form->isEnabled());
        // The protocol of the verified write: what was written, no secret.
        const QDir protocols(s->dir.filePath("Protokoły"));
        const QString pdf = protocols.filePath(protocols.entryList({"40012345-*.pdf"}).value(0));
        // The PDF checks run only where pdftotext can be found.
        if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) { // not under Wine
            QProcess text;
            text.start("pdftotext", {pdf, "-"});
            QVERIFY(text.waitForFinished());
            // Searchable as it is: no ligature stands for the "fi" of "konfiguracji".
            const QString page = QString::fromUtf8(text.readAllStandardOutput());
            // The page must show the headings, the settings' fingerprint and the new number, but
            // neither the PIN 4321 nor the start of the password. On failure the whole page text
            // is printed.
            QVERIFY2(page.contains("Protokół konfiguracji modułu") && page.contains("Książka telefoniczna") &&
                         page.contains(form->engine()->fingerprint(form->Ustawienie)) && page.contains("ustawiony") &&
                         page.contains("+48600700800") && !page.contains("4321") && !page.contains("a~ {}"), qPrintable(page));
        }
        // The session's log holds the frames, not only the notes, secrets hidden.
        click("BitBtnPolacz");
        // Disconnecting closes the port, and that is awaited before the log file is read.
        QTRY_COMPARE(form->statusText(), QStringLiteral("Status: Port zamknięty"));
        const QDir logs(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/logs");
        // The file list is sorted by name in descending order, so entry 0 is the last veskor-*.log
        // by name.
        QFile lineLog(logs.filePath(logs.entryList({"veskor-*.log"}, QDir::Files, QDir::Name | QDir::Reversed).value(0)));
        QVERIFY(lineLog.open(QIODevice::ReadOnly));
        const QByteArray text = lineLog.readAll();
        // In the log, the PIN's digits show as four asterisks both in the set frame sent and in
        // the get answer received.
        QVERIFY2(text.contains("-> <SOH>S20<STX>[****]<EOT>") && text.contains("<- <SOH>G20<STX>(****)<EOT>"), text);
        // ScriptedDialogs records every dialog, so an empty list means the whole sequence ran
        // without one.
        QVERIFY(s->dialogs.shown.isEmpty());
    }

    // An echoing, half-duplex probe at line speed, every module kind: nothing is sent
    // while the module answers, so no request is lost and every step counts once.
    void halfDuplexEchoingProbeAtLineSpeed_data() { readsEachModuleKindIntoTheEditor_data(); }

    // The echo and the 4800 baud rate are set before start(), so the connection and both sequences
    // run under them.
    void halfDuplexEchoingProbeAtLineSpeed()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, version);
        sim->setEcho(true);
        sim->setBaudRate(4800);
        start(TestSimulator::Family(family), version);
        read();
        expectSuccessfulWrite();
        QCOMPARE(sim->lostRequests(), 0);
        // The answer to each request has gone out before the next request arrives.
        double answerDone = 0;
        const QList<TestSimulator::Frame> log = sim->log();
        for (const TestSimulator::Frame &f : log) {
            if (f.received)
                QVERIFY2(f.ms >= answerDone, f.bytes.constData());
            else
                answerDone = f.ms;
        }
        // The status must still read connected after the whole exchange.
        const QString last = form->statusText();
        QCOMPARE(last, QStringLiteral("Status: Połączony"));
    }

    void aModuleThatStoresWronglyFailsTheVerification()
    {
        start(TestSimulator::Family::MKV, "01.15l");
        read();
        // Set after the read, so only the write's read-back of S30 differs from what was sent.
        sim->setStoreDifferently("S30");
        c<QLineEdit>("EditCentrum")->setText("601000999");
        click("BitBtnZapisLicznik");
        QTRY_VERIFY_WITH_TIMEOUT(form->komunikatForm(), 10000);
        // The verification failure comes as an error window, not as the success verdict.
        QCOMPARE(form->komunikatForm()->windowTitle(), QStringLiteral("Błąd"));
        QCOMPARE(form->komunikatForm()->LabelKomunkat->text(), QStringLiteral("Niezgodność danych po weryfikacji!"));
        const auto *differ = form->komunikatForm()->findChild<QLabel *>("LabelRoznice");
        QVERIFY(differ);
        QCOMPARE(differ->text(), QStringLiteral("Różnice: Centrum SMS")); // names, never values
        // The OK button must lie inside the window and below the list of differences.
        const QRect ok = form->komunikatForm()->BitBtnOK->geometry(); // the window grew to hold them
        QVERIFY(form->komunikatForm()->rect().contains(ok) && differ->geometry().bottom() < ok.top());
        QFile journal(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Veskor/dziennik.csv");
        QVERIFY(journal.open(QIODevice::ReadOnly));
        // The file ends in a newline, so the last element is empty. n-2 is the write's row and n-3
        // the read's.
        const QList<QByteArray> rows = journal.readAll().split('\n'); // ..., the read, the write, ""
        const auto n = rows.size();
        QVERIFY2(n >= 4 && rows[n - 3].contains(";40012345;MKV 01.15l;odczyt;;") && rows[n - 2].contains(";zapis;;") &&
                     rows[n - 2].contains(";niezgodność;") && rows[n - 2].contains(";Centrum SMS;"), rows.join());
        // The main window stays disabled while the message window is open.
        QVERIFY(!form->isEnabled()); // until the message window is closed
        // The editor and the settings keep what was written; the module's answer is only in the read-back.
        QCOMPARE(c<QLineEdit>("EditCentrum")->text(), QStringLiteral("601000999"));
        // The settings hold the number with the +48 prefix that the editor does not show.
        QCOMPARE(form->Ustawienie.Centrum.text(), QStringLiteral("+48601000999"));
        QVERIFY(form->Odczytanie.Centrum.text() != form->Ustawienie.Centrum.text());
        // Escape closes the message window as OK does, and the form is enabled again.
        QTest::keyClick(form->komunikatForm(), Qt::Key_Escape);
        QTRY_VERIFY(form->isEnabled());
    }

    void anEchoingProbeAndAnswersInPieces()
    {
        // Echo, answers cut into pieces by setSplit's two arguments, and the noise characters "~#"
        // are all set before start(), so both the read and the write must get through them.
        sim->setEcho(true);
        sim->setSplit(5, 3);
        sim->setNoise("~#");
        start(TestSimulator::Family::MKV, "02.00l");
        read();
        QCOMPARE(c<QLineEdit>("EditPin")->text(), QStringLiteral("1234"));
        c<QLineEdit>("EditPin")->setText("5555");
        expectSuccessfulWrite();
        QCOMPARE(sim->reg("G20"), QByteArray("5555"));
    }

    void closingTheWindowDuringAReadClosesThePortFirst()
    {
        sim->setBaudRate(4800); // slow enough to be caught mid-read
        start(TestSimulator::Family::MKV, "02.00l");
        click("BitBtnOdczytLicznik");
        // At least five requests logged means the read is under way when the window is closed.
        QTRY_VERIFY_WITH_TIMEOUT(sim->requestCodes().size() >= 5, 5000);
        QSignalSpy closed(form->ApdComPortIrDA(), &SerialPort::portClosed);
        // close() is refused while the port is open: the port is closed first (one portClosed),
        // reading stops, and the window hides shortly after.
        QVERIFY(!form->close());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!form->engine()->IsReading);
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 2000);
        // Ustawienie keeps an empty PIN, since the interrupted read never reached the settings.
        QCOMPARE(form->Ustawienie.Pin.size(), 0); // nothing partial was copied
    }

    void twentyRoundsLeaveNothingBehind()
    {
        start(TestSimulator::Family::MKV, "02.00l");
        // The timer count is taken once after connecting. Every round must end with the same
        // count, so no timers build up.
        const int timers = int(form->findChildren<QTimer *>().size());
        for (int round = 0; round < 20; ++round) {
            read();
            c<QLineEdit>("EditPin")->setText(QStringLiteral("%1").arg(1000 + round));
            expectSuccessfulWrite();
            // Each round writes a different PIN: round 3 writes 1003.
            QCOMPARE(sim->reg("G20"), QString::number(1000 + round).toLatin1());
            // The engine's receive buffer must stay below 64 bytes after each round.
            QVERIFY(form->engine()->IrDABuffer.size() < 64);
            QVERIFY(!form->engine()->TimerWatchDog().isActive());
            QCOMPARE(int(form->findChildren<QTimer *>().size()), timers);
        }
        // The simulator has nothing left to send after twenty rounds.
        QTRY_COMPARE(sim->pendingOutput(), 0);
        QVERIFY(s->dialogs.shown.isEmpty());
    }
};

// QTEST_MAIN makes the application object the widgets need.
QTEST_MAIN(TestSequencesEndToEnd)
#include "tst_sequences_e2e.moc"
