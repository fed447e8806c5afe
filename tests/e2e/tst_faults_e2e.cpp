#include "SimulatedSession.h"
#include "TestFiles.h"

#include "uKomunikat.h"
#include <QSignalSpy>

#include <QLabel>
#include <QLineEdit>

// What goes wrong on a real line: a probe pulled out, noise, a module that falls
// silent, answers arriving a byte at a time.
class TestFaultsEndToEnd : public QObject {
    Q_OBJECT
private:
    SimulatedSession *s = nullptr;
    TMainForm *form = nullptr;
    TestSimulator *sim = nullptr;

    template <typename T = QWidget> T *c(const char *name) { return s->c<T>(name); }
    void click(const char *button) { s->click(button); }

    void connectModule()
    {
        s->openWindow();
        form = s->form.get();
        QVERIFY(s->connectModule());
    }
    void expectOneLossAndAClosedPort()
    {
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), QStringLiteral("Status: Port zamknięty"), 5000);
        QTest::qWait(200); // a storm of errors would show as more boxes
        QCOMPARE(s->dialogs.shown.size(), 1);
        QCOMPARE(s->dialogs.shown[0].caption, QStringLiteral("Błąd"));
        QVERIFY(s->dialogs.shown[0].text.startsWith(QStringLiteral("Błąd: ")));
        QCOMPARE(c<QPushButton>("BitBtnPolacz")->text(), QStringLiteral("Otwórz port"));
        QVERIFY(c("BitBtnPolacz")->isEnabled() && c("BitBtnOdczytPlik")->isEnabled());
        QVERIFY(!c("BitBtnOdczytLicznik")->isEnabled());
        QVERIFY(!form->engine()->IsReading && !form->engine()->IsWritening);
        QVERIFY(!form->engine()->TimerWatchDog().isActive());
    }

private slots:
    void init()
    {
        s = new SimulatedSession;
        qputenv("XDG_DATA_HOME", QFile::encodeName(s->dir.filePath("data"))); // the window's journal and logs: ours
        QVERIFY(s->startSimulator());
        sim = &s->sim;
        form = nullptr;
    }
    void cleanup() { delete s; }

    void theLineIsPulledMidRead()
    {
        connectModule();
        sim->setHangUpAfter(12);
        click("BitBtnOdczytLicznik");
        expectOneLossAndAClosedPort();
        QVERIFY(form->Ustawienie.Pin.isEmpty()); // nothing partial was copied
        QVERIFY(!c("GroupBoxParametry")->isEnabled());
    }

    void theLineIsPulledMidWrite()
    {
        connectModule();
        click("BitBtnOdczytLicznik");
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), QStringLiteral("Status: Połączony"), 5000);
        sim->setHangUpAfter(sim->requestCodes().size() + 6);
        c<QLineEdit>("EditPin")->setText("9999");
        click("BitBtnZapisLicznik");
        expectOneLossAndAClosedPort();
        QCOMPARE(c<QLineEdit>("EditPin")->text(), QStringLiteral("9999")); // the editor keeps its work
        QCOMPARE(form->komunikatForm(), nullptr);
        // Said as a half-written module, and what the editor holds can still be saved.
        QVERIFY(s->dialogs.shown[0].text.contains(QStringLiteral("\nModuł zawiera tylko część nowej konfiguracji (zapis ")));
        QVERIFY(c("BitBtnZapisPlik")->isEnabled());
    }

    // The watch rests between operations: after a read that ended and after a write its
    // checks refused, the port stays open and nothing more is said.
    void theIdleWatchRestsBetweenOperations()
    {
        s->openWindow("Idle=1\r\n");
        form = s->form.get();
        QVERIFY(s->connectModule());
        sim->setLatency(120); // a slow module: the read outlasts the idle time, each answer within it
        click("BitBtnOdczytLicznik");
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), QStringLiteral("Status: Połączony"), 15000);
        QVERIFY(s->dialogs.shown.isEmpty()); // progress restarts the watch
        sim->setLatency(0);
        c<QLineEdit>("EditPin")->clear(); // refused by the editor's checks: nothing is sent
        click("BitBtnZapisLicznik");
        QCOMPARE(s->dialogs.shown.size(), 1);
        QTest::qWait(1500); // beyond the idle time: nothing may come
        QCOMPARE(s->dialogs.shown.size(), 1);
        QCOMPARE(form->statusText(), QStringLiteral("Status: Połączony"));
    }

    // A module that stops answering is told within the idle time (1 s here): while
    // identifying once, and asked on; during a read or a write the operation ends as a
    // lost line ends it, with its row and the log's end.
    void aSilentModuleIsTold_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("result");
        QTest::newRow("never identified") << "identification" << "Moduł nie odpowiada. Sprawdź" << "brak odpowiedzi";
        QTest::newRow("mid-read") << "read" << "Moduł przestał odpowiadać (odczyt 2 z 27). Sprawdź"
                                  << "brak odpowiedzi";
        QTest::newRow("mid-write") << "write" << "Moduł zawiera tylko część nowej konfiguracji (zapis 5 z 23)"
                                   << "brak odpowiedzi";
    }
    void aSilentModuleIsTold()
    {
        QFETCH(QString, when);
        QFETCH(QString, said);
        QFETCH(QString, result);
        if (when == "identification")
            sim->setSilentAfter(0);
        const QString journalPath = s->dir.filePath("dziennik.csv"); // named: the data folder differs under Windows
        s->openWindow("Idle=1\r\nJournal=" + QFile::encodeName(journalPath) + "\r\n");
        form = s->form.get();
        if (when == "identification") {
            click("BitBtnPolacz");
        } else {
            QVERIFY(s->connectModule());
            if (when == "write") {
                click("BitBtnOdczytLicznik");
                QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), QStringLiteral("Status: Połączony"), 5000);
            }
            sim->setSilentAfter(sim->requestCodes().size() + (when == "read" ? 1 : 4));
            click(when == "read" ? "BitBtnOdczytLicznik" : "BitBtnZapisLicznik");
        }
        QTRY_COMPARE_WITH_TIMEOUT(s->dialogs.shown.size(), 1, 5000);
        QVERIFY2(s->dialogs.shown[0].text.contains(said), qPrintable(s->dialogs.shown[0].text));
        if (when == "identification") {
            const qsizetype asked = sim->requestCodes().size();
            QTRY_VERIFY_WITH_TIMEOUT(sim->requestCodes().size() > asked + 1, 5000); // asked on, not said again
            QCOMPARE(s->dialogs.shown.size(), 1);
            QCOMPARE(form->statusText(), QStringLiteral("Status: Port otwarty"));
            click("BitBtnPolacz");
        }
        QCOMPARE(form->statusText(), QStringLiteral("Status: Port zamknięty"));
        const QByteArray journal = readFile(journalPath);
        QVERIFY2(journal.contains(";" + result.toUtf8() + ";"), journal.constData());
        QCOMPARE(c("BitBtnZapisPlik")->isEnabled(), when == "write");
    }

    void noiseBetweenAnswersAndAnswersByteByByte()
    {
        sim->setNoise(QByteArray("~#\x7f\x15 x", 6));
        sim->setSplit(1, 0);
        connectModule();
        click("BitBtnOdczytLicznik");
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), QStringLiteral("Status: Połączony"), 10000);
        QCOMPARE(c<QLineEdit>("EditPin")->text(), QStringLiteral("1234"));
        c<QLineEdit>("EditPin")->setText("2222");
        click("BitBtnZapisLicznik");
        QTRY_VERIFY_WITH_TIMEOUT(form->komunikatForm(), 10000);
        QCOMPARE(form->komunikatForm()->LabelKomunkat->text(), QStringLiteral("Programowanie zakończone powodzeniem."));
        QVERIFY(s->dialogs.shown.isEmpty());
    }

    void aRepeatedAnswerIsNotTakenForTheNextStep()
    {
        connectModule();
        sim->answerWithPrevious("G30"); // G30 gets G20's answer again
        QSignalSpy answered(sim, &TestSimulator::answered);
        click("BitBtnOdczytLicznik");
        QTRY_VERIFY_WITH_TIMEOUT(answered.contains(QVariantList{QByteArray("G30")}), 5000);
        const QString waiting = form->statusText();
        QTest::qWait(300); // time for a wrong step to show, were one taken
        QCOMPARE(form->statusText(), waiting);
        QCOMPARE(sim->requestCodes().count("G30"), 1);
        QVERIFY(!sim->requestCodes().contains("G40"));
        QCOMPARE(form->Ustawienie.Centrum.text(), QString()); // nothing copied from a wrong answer
    }

    void aModuleThatFallsSilentIsWaitedForUntilThePortCloses()
    {
        connectModule();
        sim->setSilentAfter(sim->requestCodes().size() + 1); // answers G00, then nothing
        click("BitBtnOdczytLicznik");
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), QStringLiteral("Status: Odczyt konfiguracji 2 z 27"), 5000);
        QTest::qWait(1500); // no time-out, no repetition, no message
        QCOMPARE(form->statusText(), QStringLiteral("Status: Odczyt konfiguracji 2 z 27"));
        QCOMPARE(sim->requestCodes().count("G10"), 1);
        QVERIFY(s->dialogs.shown.isEmpty());
        click("BitBtnPolacz"); // the only way out
        QCOMPARE(form->statusText(), QStringLiteral("Status: Port zamknięty"));

        // The next connection starts afresh.
        sim->setSilentAfter(-1);
        QVERIFY(s->connectModule());
        click("BitBtnOdczytLicznik");
        QTRY_COMPARE_WITH_TIMEOUT(form->statusText(), QStringLiteral("Status: Połączony"), 5000);
    }
};

QTEST_MAIN(TestFaultsEndToEnd)
#include "tst_faults_e2e.moc"
