#include "ConfigurationFile.h"
#include "LineLog.h"
#include "PortNaming.h"
#include "SimulatedSession.h"
#include "TestFiles.h"

#include "Journal.h"
#include "ProtocolReport.h"

#include <QDir>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSerialPort>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif
#include <unistd.h>

#include <functional>

// veskor-cli against the simulator, as a workshop's script runs it: its exit
// status, the file it writes and what the module received.
class TestCli : public QObject {
    Q_OBJECT
private:
    SimulatedSession *s = nullptr;

    QByteArray out; // the last run's stdout
    QByteArray err; // and its stderr
    bool m_closedOutput = false;
    QByteArray m_portsLine;          // the settings' [PORTS] line, when not the simulator's own
    QByteArray m_main;               // more of the settings' [MAIN]
    bool m_defaultJournal = false;   // no Journal= in the settings
    std::function<void()> m_inChild; // done in the child before veskor-cli starts (Unix)

    // Runs veskor-cli on the simulator's port (withPort) with arguments; during, if
    // given, acts on the running process.
    int cli(const QStringList &arguments, bool withPort = true, const std::function<void(QProcess &)> &during = {})
    {
        // A copy of its own beside a settings file that maps the simulator's port.
        const QString program = s->dir.filePath(QFileInfo(QStringLiteral(VESKOR_CLI_PATH)).fileName());
        if (!QFile::exists(program))
            QFile::copy(QStringLiteral(VESKOR_CLI_PATH), program);
        writeFile(
            s->dir.filePath("QOVMS.ini"),
            "[PORTS]\r\n" + (m_portsLine.isEmpty() ? s->sim.portsLine() : m_portsLine) + "\r\n[MAIN]\r\n" +
                (m_defaultJournal ? QByteArray() : "Journal=" + QFile::encodeName(file("dziennik.csv")) + "\r\n") +
                m_main);
        QProcess p;
#ifdef Q_OS_UNIX
        if (m_closedOutput) // as "veskor-cli ... | head -1" leaves it: whatever it prints goes nowhere
            p.setChildProcessModifier([] {
                int fds[2];
                if (::pipe(fds) == 0 && ::close(fds[0]) == 0 && ::dup2(fds[1], 1) == 1)
                    ::dup2(fds[1], 2);
            });
        else if (m_inChild)
            p.setChildProcessModifier(m_inChild);
#endif
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", QDir::toNativeSeparators(QFileInfo(QStringLiteral(VESKOR_CLI_PATH)).absolutePath()) +
                               QDir::listSeparator() + env.value("PATH")); // Windows: the run-time beside the real one
        env.insert("QT_PLUGIN_PATH", QFileInfo(QStringLiteral(VESKOR_CLI_PATH)).absolutePath()); // and its platforms
        p.setProcessEnvironment(env);
        QSignalSpy finished(&p, &QProcess::finished); // the simulator answers from this event loop
        const QString port = QStringLiteral("COM %1").arg(s->sim.comNumber());
        p.start(program, withPort ? QStringList{"--port", port} + arguments : arguments);
        if (during)
            during(p);
        if (finished.isEmpty() && !finished.wait(60000)) // it may have ended while during() waited
            return -1;
        out = p.readAllStandardOutput();
        err = p.readAllStandardError();
        qInfo("%s", out.constData());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
    QString file(const char *name) const { return s->dir.filePath(QLatin1String(name)); }
    static void signalTo(QProcess &p, int signal)
    {
#ifdef Q_OS_UNIX
        ::kill(pid_t(p.processId()), signal);
#else
        Q_UNUSED(p) Q_UNUSED(signal)
#endif
    }

private slots:
    void init()
    {
        // A row that failed half-way leaves nothing to the next.
        out.clear();
        err.clear();
        m_closedOutput = m_defaultJournal = false;
        m_main.clear();
        m_portsLine.clear();
        m_inChild = {};
        s = new SimulatedSession;
        QVERIFY(s->startSimulator());
    }
    void cleanup() { delete s; }

    void commands_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        const struct {
            const char *name;
            TestSimulator::Family family;
            const char *version;
        } kinds[] = {{"MKV 01.12", TestSimulator::Family::MKV, "01.12"},
                     {"MKV 01.15l", TestSimulator::Family::MKV, "01.15l"},
                     {"MKV 02.00l", TestSimulator::Family::MKV, "02.00l"},
                     {"RW-5/GSM", TestSimulator::Family::RW5GSM, "1.03"}};
        for (const auto &k : kinds) {
            for (const char *command : {"read", "write"})
                QTest::addRow("%s %s", k.name, command) << int(k.family) << QByteArray(k.version) << command << "" << 0;
        }
        const int mkv = int(TestSimulator::Family::MKV);
        const struct {
            const char *name, *command, *fault;
            int exitCode;
        } faults[] = {{"a file validation refuses", "write", "refused", 2},
                      {"a password the line cannot carry", "write", "8-bit password", 2},
                      {"a silent module", "read", "silent", 3},
                      {"a module silent mid-read", "read", "silent mid-read", 3},
                      {"a hang-up on the first request", "read", "hang-up at once", 4},
                      {"a probe pulled mid-write", "write", "hang-up", 4},
                      {"a verification mismatch", "write", "mismatch", 4},
                      {"a daily schedule", "write", "daily", 0},
                      {"SIGTERM mid-write", "write", "SIGTERM", 143},
                      {"SIGTERM mid-verification", "write", "SIGTERM verifying", 143},
                      {"a module silent mid-write", "write", "silent mid-write", 3},
                      {"SIGTERM twice mid-write", "write", "SIGTERM twice", 143},
                      {"SIGINT, then a mismatch", "write", "SIGINT mismatch", 4},
                      {"a module swapped mid-write", "write", "swap", 4},
                      {"a closed stdout", "write", "closed stdout", 0},
                      {"a protocol asked for", "write", "report", 0},
                      {"a protocol that cannot be written", "write", "report nowhere", 6}};
        for (const auto &f : faults)
            QTest::newRow(f.name) << mkv << QByteArray("02.00l") << f.command << f.fault << f.exitCode;
    }
    void commands()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, version);
        QFETCH(QString, command);
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        if (fault.startsWith("SIG") && QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
            QSKIP("no signals to send a console program here");
        s->sim.setIdentity(TestSimulator::Family(family), version);
        if (fault == "silent" || fault == "hang-up at once" || fault == "silent mid-read") {
            fault == "silent" ? s->sim.setSilentAfter(0) : fault == "silent mid-read" ? s->sim.setSilentAfter(12) : s->sim.setHangUpAfter(0);
            QCOMPARE(cli({"--read", file("read.qovsms"), "--idle", "1"}), exitCode);
            if (fault == "silent mid-read") // the module as far as it was read, and how far
                QVERIFY(readFile(file("dziennik.csv")).contains(";40012345;MKV 02.00l;odczyt;read.qovsms;;brak odpowiedzi;"));
            QVERIFY(fault != "silent mid-read" || readFile(file("dziennik.csv")).contains("\"odczyt 11 z 27; "));
            return;
        }
        QCOMPARE(cli({"--read", file("read.qovsms"), "--log", file("read.log")}), 0);
        // The read's fingerprint, after the line's colon (on Windows the rest comes in the console's code page).
        const qsizetype said = out.indexOf("Odcisk konfiguracji modu");
        const QByteArray printed = out.mid(out.indexOf(": ", said) + 2, 16);
        QVERIFY(readFile(file("dziennik.csv")).contains(";odczyt;read.qovsms;" + printed + ";powodzenie;"));
        // The module's answers are hidden too, not only the requests.
        const QByteArray readLog = readFile(file("read.log"));
        QVERIFY(readLog.contains("<SOH>G20<STX>(" + QByteArray(s->sim.reg("G20").size(), '*') + ")<EOT>"));
        QVERIFY(readLog.contains(", wersja " + version + ",")); // as the module gives it, "l" and all
        TUstawienie u = emptyConfiguration();
        QVERIFY(ConfigurationFile::fromBytes(readFile(file("read.qovsms")), u));
        if (command == "read") { // the bytes the window saves after its own read
            s->openWindow();
            QVERIFY(s->connectModule());
            s->click("BitBtnOdczytLicznik");
            QTRY_COMPARE_WITH_TIMEOUT(s->form->statusText(), QStringLiteral("Status: Połączony"), 10000);
            s->dialogs.saveNames << file("window.qovsms");
            s->click("BitBtnZapisPlik");
            QCOMPARE(readFile(file("read.qovsms")), readFile(file("window.qovsms")));
            return;
        }
        u.Pin.setText("4321");
        u.AccessCode.setText(fault == "refused" ? "" : "7315");
        // Shorter than the module keeps it (a write pads it); one the line cannot carry.
        u.MeterPassword.setBytes(fault == "8-bit password" ? "has\xb3o" : "Xk9Qp");
        if (fault == "daily") {
            u.Harmonogram_rodzaj = 2;
            u.Harmonogram_dzien = 1;
            s->sim.setBaudRate(4800); // the whole write lasts well beyond --idle 1
        }
        QVERIFY(ConfigurationFile::save(file("write.qovsms"), u));
        const int asked = int(s->sim.requestCodes().size());
        if (fault == "hang-up")
            s->sim.setHangUpAfter(asked + 6);
        if (fault == "silent mid-write")
            s->sim.setSilentAfter(asked + 6);
        if (fault.endsWith("mismatch"))
            s->sim.setStoreDifferently("S20");
        if (fault == "SIGTERM twice" || fault == "swap")
            s->sim.setBaudRate(4800); // time for the second signal, or the swap, mid-write
        const auto during = [&](QProcess &p) {
            const auto afterRequests = [&](int n) {
                QTRY_VERIFY_WITH_TIMEOUT(s->sim.requestCodes().size() > asked + n, 20000);
            };
            if (fault == "SIGTERM verifying") { // the verification's second request is out: finished all the same
                QTRY_VERIFY_WITH_TIMEOUT(s->sim.requestCodes().mid(asked).contains("G10"), 20000);
                signalTo(p, SIGTERM);
            } else if (fault.startsWith("SIG")) {
                afterRequests(8);
                signalTo(p, fault.startsWith("SIGINT") ? SIGINT : SIGTERM);
            }
            if (fault == "SIGTERM twice") {
                afterRequests(12);
                signalTo(p, SIGTERM);
            }
            if (fault == "swap") { // another module under the probe, mid-write
                afterRequests(8);
                s->sim.setRegister("G00", "40012399");
            }
        };
        // Every step well within a second, the whole write well beyond.
        m_closedOutput = fault == "closed stdout";
        QStringList extra;
        if (fault.startsWith("report")) // beneath a file: no folder can be made there
            extra << "--report" << (fault == "report" ? file("p.pdf") : file("write.qovsms") + "/p.pdf");
        QCOMPARE(cli(QStringList{"--write", file("write.qovsms"), "--log", file("write.log"), "--idle", "1"} + extra,
                     true, during),
                 exitCode);
        if (fault == "report")
            QVERIFY(readFile(file("p.pdf")).startsWith("%PDF-"));
        m_closedOutput = false;
        const QList<QByteArray> journal = readFile(file("dziennik.csv")).split('\n');
        if (fault == "hang-up" || fault == "SIGTERM twice" || fault == "swap" || fault == "silent mid-write") {
            // Named in the output and the journal by the number it had before the first write frame,
            // with how far it got: the 5th of 23 frames was out when the line went.
            const QByteArray row = journal.at(journal.size() - 2);
            // ASCII only: on Windows the Polish letters come in the console's code page.
            QVERIFY(fault == "swap" ? out.contains("zapisywany by") && out.contains("40012345, weryfikacja odczyta") &&
                                          out.contains(" 40012399")
                                    : out.contains("40012345 m") && out.contains(" zapisany cz") &&
                                          out.contains(fault == "SIGTERM twice" ? " z 23)" : " (5 z 23)"));
            QVERIFY(row.contains(";40012345;"));
            QVERIFY2(row.contains(fault == "swap" ? "inny moduł;" : "częściowo ("), row.constData());
            QVERIFY(fault != "swap" || row.contains("40012399"));
            return;
        }
        if (exitCode == 0)
            QVERIFY(journal.at(journal.size() - 2).contains(";zapis;write.qovsms;"));
        QCOMPARE(journal.at(journal.size() - 2).contains(";powodzenie;"),
                 exitCode == 0 || exitCode == 6 || fault.startsWith("SIGTERM")); // verified, whatever came after
        if (exitCode == 2) {
            // Named by its serial number, nothing written.
            QCOMPARE(s->sim.requestCodes().mid(asked), (QList<QByteArray>{"GE0", "G00"}));
        } else if (exitCode != 4) {
            QCOMPARE(s->sim.reg("G20"), QByteArray("4321"));
            QCOMPARE(cli({"--compare", file("write.qovsms")}), 0);
            // The log of a write can be mailed: no PIN, access code or password in it.
            const QByteArray log = readFile(file("write.log"));
            QVERIFY(log.contains("<SOH>S20<STX>[****]<EOT>"));
            QVERIFY(log.contains(fault == "SIGTERM" ? "koniec: Programowanie zakończone powodzeniem. (po SIGTERM)"
                                                    : "koniec: Programowanie zakończone"));
            for (const QByteArray &secret : {QByteArray("[4321]"), QByteArray("7315"), u.MeterPassword.bytes()})
                QVERIFY2(!log.contains(secret), secret.constData());
            QCOMPARE(cli({"--read", file("again.qovsms")}), 0);
            TUstawienie again = emptyConfiguration();
            QVERIFY(ConfigurationFile::fromBytes(readFile(file("again.qovsms")), again));
            QCOMPARE(again.Harmonogram_rodzaj, u.Harmonogram_rodzaj);
            u.Telefony[2].setText("601999999");
            QVERIFY(ConfigurationFile::save(file("write.qovsms"), u));
            QCOMPARE(cli({"--compare", file("write.qovsms")}), 4);
            QVERIFY(out.contains("  numer 3") && !out.contains("numer 4"));
        }
    }

    // A workshop's batch: three modules behind one probe, the second storing wrongly;
    // the first, left on the probe, is looked at again but not written twice.
    void aBatchWritesEachModuleOnce()
    {
        QCOMPARE(cli({"--read", file("wzor.qovsms")}), 0);
        const QString journal = file("dziennik.csv");
        const auto rows = [&] { return readFile(journal).count("\r\n") - 1; }; // the header aside
        const auto during = [&](QProcess &) {
            QTRY_VERIFY_WITH_TIMEOUT(rows() == 2, 20000);
            const auto serialReads = [&] { return s->sim.requestCodes().count("G00"); };
            const qsizetype seen = serialReads();
            QTRY_VERIFY_WITH_TIMEOUT(serialReads() > seen + 1, 20000);
            QCOMPARE(rows(), 2);
            s->sim.setRegister("G00", "40012346");
            s->sim.setStoreDifferently("S30");
            QTRY_VERIFY_WITH_TIMEOUT(rows() == 3, 20000);
            s->sim.setRegister("G00", "40012347");
            s->sim.setStoreDifferently("");
        };
        QCOMPARE(cli({"--write", file("wzor.qovsms"), "--batch", "--count", "3"}, true, during), 4);
        // "Niezgodno" and no further: on Windows the rest comes in the console's code page.
        QVERIFY(out.contains("40012345  zapisany i zweryfikowany") && out.contains("40012346  Niezgodno") &&
                out.contains("40012347  zapisany i zweryfikowany"));
        QVERIFY(out.contains("Zapisane i zweryfikowane: 2, nieudane: 1 (40012346)"));
        QCOMPARE(readFile(journal).count(";zapis;"), 3);
        QCOMPARE(QDir(s->dir.filePath("Protokoły")).entryList({"4001234*.pdf"}).size(), 2);
    }

    // A batch meets what a workshop's bench does: the program pausing while the
    // module stays on the probe, the probe lifted and put back, an old firmware, a
    // template the module refuses, the probe's cable pulled. Each module is written
    // once, a failure counted once, and the batch goes on to the next module.
    void aBatchGoesOn_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("summary");
        QTest::newRow("the program stalls, the module answers late") << "stall" << 0 << "2, nieudane: 0";
        QTest::newRow("the probe lifted and put back") << "lifted" << 0 << "2, nieudane: 0";
        QTest::newRow("an old firmware") << "old" << 4 << "1, nieudane: 1 (?)";
        QTest::newRow("a template the module refuses") << "template" << 4 << "0, nieudane: 2 (40012345, 40012346)";
        QTest::newRow("the probe's cable pulled and back") << "pulled" << 0 << "2, nieudane: 0";
        QTest::newRow("Ctrl+C after the first module") << "SIGINT" << 0 << "1, nieudane: 0";
        QTest::newRow("Ctrl+C before any module") << "SIGINT at once" << 4 << "0, nieudane: 0";
        QTest::newRow("a protocol folder that cannot be made") << "no protocols" << 6 << "2, nieudane: 0";
    }
    void aBatchGoesOn()
    {
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        QFETCH(QString, summary);
        if ((fault == "stall" || fault == "pulled" || fault.startsWith("SIGINT") || fault == "lifted") &&
            s->sim.portsLine().isEmpty())
            QSKIP("no SIGSTOP, no second line behind the port, and Wine's line is not silent alike, here");
        QCOMPARE(cli({"--read", file("wzor.qovsms")}), 0);
        if (fault == "old")
            s->sim.setIdentity(TestSimulator::Family::MKV, "01.10");
        TUstawienie wzor = emptyConfiguration();
        QVERIFY(ConfigurationFile::fromBytes(readFile(file("wzor.qovsms")), wzor));
        if (fault == "template")
            wzor.AccessCode.setText(""); // a latched module needs one
        QVERIFY(ConfigurationFile::save(file("wzor.qovsms"), wzor));
        const QString journal = file("dziennik.csv");
        const auto rows = [&] { return readFile(journal).count("\r\n"); };
        const qsizetype before = rows();
        const auto polls = [&](const char *code) { return s->sim.requestCodes().count(code); };
        const QString link = file("probe");
        if (fault == "pulled") { // the settings name a link that follows the simulator to its new line
            QVERIFY(QFile::link(QString::fromLocal8Bit(s->sim.portsLine().split('=').last()), link));
            m_portsLine = "COM" + QByteArray::number(s->sim.comNumber()) + '=' + QFile::encodeName(link);
        }
        if (fault == "no protocols")
            writeFile(s->dir.filePath(QStringLiteral("Protokoły")), "a file where the folder goes");
        const qsizetype polledBefore = polls("GE0");
        if (fault == "SIGINT at once")
            s->sim.setSilentAfter(0);
        const auto during = [&](QProcess &p) {
            if (fault == "SIGINT at once") { // nothing met yet: nothing verified
                QTRY_VERIFY_WITH_TIMEOUT(polls("GE0") > polledBefore, 20000);
                signalTo(p, SIGINT);
                return;
            }
            QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 1, 20000);
            const qsizetype seen = polls("GE0");
            if (fault == "SIGINT") { // ends the batch as it waits: its status is the batch's
                signalTo(p, SIGINT);
                return;
            }
            if (fault == "stall") { // the PC stalls, then the module answers a second late
#ifdef Q_OS_UNIX
                signalTo(p, SIGSTOP);
                QTest::qWait(2500);
                signalTo(p, SIGCONT);
#endif
                s->sim.setLatency(1000);
            } else if (fault == "lifted") {
                s->sim.setSilentAfter(0);
                QTRY_VERIFY_WITH_TIMEOUT(polls("GE0") > seen + 3, 20000); // 3 s and more unanswered
                s->sim.setSilentAfter(-1);
                QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 2, 20000);
                return;
            } else if (fault == "pulled") {
                s->sim.hangUp();
                QTRY_VERIFY_WITH_TIMEOUT(p.peek(1 << 16).contains("Ponawiam"), 20000);
                QVERIFY(s->sim.start());
                QFile::remove(link);
                QVERIFY(QFile::link(QString::fromLocal8Bit(s->sim.portsLine().split('=').last()), link));
            }
            // The same module, looked at again and again, is written once.
            QTRY_VERIFY_WITH_TIMEOUT(polls("GE0") > seen + 3, 20000);
            QCOMPARE(rows(), before + 1);
            if (fault == "old")
                s->sim.setIdentity(TestSimulator::Family::MKV, "02.00l");
            else
                s->sim.setRegister("G00", "40012346");
        };
        QCOMPARE(cli({"--write", file("wzor.qovsms"), "--batch", "--count", "2"}, true, during), exitCode);
        QVERIFY(out.contains("Zapisane i zweryfikowane: " + summary.toUtf8()));
        QCOMPARE(rows(), before + (fault == "SIGINT" ? 1 : fault == "SIGINT at once" ? 0 : 2));
        if (fault == "template") // the file refused, not the module
            QCOMPARE(readFile(journal).count(";plik odrzucony;"), 2);
        QCOMPARE(out.count("Ponawiam"), fault == "pulled" ? 1 : 0);
        if (fault == "old")
            QVERIFY(out.contains("?  Ta wersja programu"));
    }

    // Refused whole (status 1, the module never hears a frame), or taken as typed.
    // In the arguments %1 is the port, %d the test's folder (%n its name), %j the
    // journal when the settings name none; what is said (stdout and stderr, a
    // regular expression, %c the port's number) is said exactly once.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("said");
        const QString read = QStringLiteral("--read=") + QDir::temp().filePath("veskor-cli-arguments.qovsms");
        const QString wzor = QStringLiteral("%d/wzor.qovsms");
        const struct {
            const char *name;
            QStringList arguments;
            int exitCode;
            const char *settings = "";
            const char *said = "";
        } rows[] = {
            {"a port number alone", {"--port", "9", read}, 1},
            {"a port beyond 65535", {"--port", "COM 70000", read}, 1},
            {"a port number with a leading zero", {"--port", "COM09", read}, 1},
            {"a port with a newline after it", {"--port", "%1\n", read}, 1},
            {"an unquoted \"COM 9\"", {"--port", "COM", "9", read}, 1},
            {"a word that is no option", {"--port", "%1", "read", read}, 1},
            {"an option given twice", {"--port", "%1", "--write", "a", "--write", "b"}, 1},
            {"a port given twice", {"--port", "COM1", "--port", "%1", read}, 1},
            {"a flag given twice", {"--port", "%1", "--write", wzor, "--batch", "--batch", "--count", "1"}, 1},
            {"two commands", {"--port", "%1", "--write", wzor, "--read", "%d/b.qovsms"}, 1},
            {"--list-ports with a command", {"--list-ports", "--port", "%1", read}, 1},
            {"--list-ports with a port", {"--list-ports", "--port", "%1"}, 1},
            {"--list-ports with a log", {"--list-ports", "--log", "%d/porty.log"}, 1},
            {"--list-ports twice", {"--list-ports", "--list-ports"}, 1},
            {"--sync with a port", {"--sync", "--port", "%1"}, 1, "", "--sync nie .+czy si. z .adn. inn. opcj."},
            {"--history of a pattern", {"--history", "4001%"}, 1, "", "numeru seryjnego modu.u"},
            {"--idle 0", {"--port", "%1", read, "--idle", "0"}, 1},
            {"an Idle= the settings refuse, said", {"--port", "%1", read}, 0, "Idle=601\r\n", "Idle=601 w pliku"},
            {"--count 0", {"--port", "%1", "--write", wzor, "--batch", "--count", "0"}, 1},
            {"--batch with --report", {"--port", "%1", "--write", wzor, "--batch", "--report", "%d/p.pdf"}, 1},
            {"--log naming the file", {"--port", "%1", "--write", "a", "--log", "./a"}, 1},
            {"--log naming a link to the file",
             {"--port", "%1", "--write", wzor, "--log", "%d/link-wzor"},
             1,
             "",
             "--log nie mo.+ pliku konfiguracji"},
            {"--log naming a link to the file a read makes",
             {"--port", "%1", "--read", "%d/nowy.qovsms", "--log", "%d/link-nowy"},
             1},
            {"--log naming the settings file", {"--port", "%1", read, "--log", "%d/QOVMS.ini"}, 1, "", "pliku ustawie"},
            {"--log naming the journal", {"--port", "%1", read, "--log", "%d/./dziennik.csv"}, 1, "", "dziennika prac"},
            {"--log naming the default journal", {"--port", "%1", read, "--log", "%j"}, 1, "", "dziennika prac"},
            {"--report naming the journal", {"--port", "%1", "--write", wzor, "--report", "%d/dziennik.csv"}, 1},
            {"--log naming a hard link to the journal",
             {"--port", "%1", read, "--log", "%d/hard-dziennik"},
             1,
             "",
             "dziennika prac"},
            {"--log naming a folder", {"--port", "%1", read, "--log", "%d"}, 1},
            {"--read naming the settings file", {"--port", "%1", "--read", "%d/QOVMS.ini"}, 1, "", "pliku ustawie"},
            {"--write of a named pipe", {"--port", "%1", "--write", "%d/potok"}, 2},
            {"--log and --report naming one file",
             {"--port", "%1", "--write", wzor, "--log", "%d/p.pdf", "--report", "%d/../%n/p.pdf"},
             1},
            {"--log over a file that is no log",
             {"--port", "%1", read, "--log", "%d/notatki.txt"},
             1,
             "",
             "nie jest dziennikiem linii"},
            {"--report over a file that is no PDF",
             {"--port", "%1", "--write", wzor, "--report", "%d/notatki.txt"},
             1,
             "",
             "nie jest plikiem PDF"},
            {"--log over an earlier log, which keeps its mode", {"--port", "%1", read, "--log", "%d/stary.log"}, 0},
            {"--list-ports without detection",
             {"--list-ports"},
             0,
             "DetectCOM=0\r\n",
             "(?m)^COM 1\t.*\n(?:COM (?:[2-9]|1[0-5])\t.*\n){14}COM 16\t"},
            {"--list-ports with detection, the mapped device",
             {"--list-ports"},
             0,
             "",
             "(?m)\\A(?![\\s\\S]*COM 16\t)[\\s\\S]*?^COM %c\t"},
            {"a port that cannot be opened", {"--port", "COM 200", read}, 5, "", "COM ?200\\. Sprawd"},
            {"the highest port", {"--port", "COM65535", read}, 5},
            {"a port another program holds", {"--port", "%1", read}, 5, "", "jest zaj.t. przez inny program"},
            {"a device that is not there",
             {"--port", "/dev/ttyNIEMA", read},
             5,
             "",
             "nie ma urz.dzenia portu /dev/ttyNIEMA\\. Sprawd"},
            {"a device that is no serial port", {"--port", "/dev/null", read}, 5, "", "/dev/null nie jest portem"},
            {"a read into a missing folder", {"--port", "%1", "--read", "/brak/odczyt.qovsms"}, 2},
            {"files whose names start with a colon", {"--port", "%1", "--read", ":odczyt", "--log", ":linia.log"}, 0},
            {"a port as Windows writes it", {"--port", "%1", read}, 0},
            {"a port as a device path", {"--port", "%1", read}, 0},
            {"stdout and stderr closed", {"--port", "%1", read}, 0},
            {"a log beyond the file size limit",
             {"--port", "%1", read, "--log", "%d/duzy.log"},
             0,
             "",
             "dziennika linii"}};
        for (const auto &r : rows)
            QTest::newRow(r.name) << r.arguments << r.exitCode << QByteArray(r.settings) << QString::fromUtf8(r.said);
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, settings);
        QFETCH(QString, said);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        if (row.contains("device") && !PortNaming::acceptsDevicePaths())
            QSKIP("ports are COM numbers only here");
#ifndef Q_OS_UNIX
        if (row.contains("link") || row.contains("closed") || row.contains("limit") || row.contains("pipe") ||
            row.contains("colon"))
            QSKIP("links, descriptors and size limits are Unix's");
        if (row.contains("holds"))
            QSKIP("Wine, where these tests run, lets two programs open one port");
#endif
        const QString port = row.contains("Windows")  ? QStringLiteral("com%1").arg(s->sim.comNumber())
                             : row.contains("device") ? QString::fromLatin1(s->sim.portsLine().split('=').last())
                                                      : QStringLiteral("COM %1").arg(s->sim.comNumber());
        // Files a row may name: a template, links to it and to a file not there yet, a
        // file of someone else's and an earlier log that others may read.
        QVERIFY(ConfigurationFile::save(file("wzor.qovsms"), emptyConfiguration()));
        QFile::link(file("wzor.qovsms"), file("link-wzor"));
        QFile::link(file("nowy.qovsms"), file("link-nowy"));
        writeFile(file("notatki.txt"), "notatki\n");
        writeFile(file("dziennik.csv"), "\xef\xbb\xbf");
#ifdef Q_OS_UNIX
        QVERIFY(::link(QFile::encodeName(file("dziennik.csv")).constData(),
                       QFile::encodeName(file("hard-dziennik")).constData()) == 0);
        QVERIFY(::mkfifo(QFile::encodeName(file("potok")).constData(), 0600) == 0); // nobody will read it
#endif
        writeFile(file("stary.log"), "Veskor 02.00, dziennik linii\nport: COM 9\n");
        const auto shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QFile::setPermissions(file("stary.log"), shared);
        m_main = settings;
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const auto restore =
            qScopeGuard([&] { dataHome.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", dataHome); });
        m_defaultJournal = row.contains("default journal");
        qputenv("XDG_DATA_HOME", QFile::encodeName(file("dane"))); // never the user's own
        QSerialPort held(s->sim.portsLine().isEmpty() ? QStringLiteral("COM%1").arg(s->sim.comNumber())
                                                      : QString::fromLatin1(s->sim.portsLine().split('=').last()));
        if (row.contains("holds"))
            QVERIFY(held.open(QIODevice::ReadWrite));
#ifdef Q_OS_UNIX
        if (row.contains("closed"))
            m_inChild = [] {
                ::close(1);
                ::close(2);
            };
        if (row.contains("limit"))
            m_inChild = [] {
                const rlimit limit{1024, RLIM_INFINITY}; // the read's file and the journal fit, its log does not
                ::setrlimit(RLIMIT_FSIZE, &limit);
            };
        const QByteArray here = QFile::encodeName(s->dir.path());
        if (row.contains("colon"))
            m_inChild = [here] {
                if (::chdir(here.constData()) != 0)
                    ::_exit(99);
            };
#endif
        const QString folder = s->dir.path();
        arguments.replaceInStrings("%1", port).replaceInStrings("%d", folder);
        arguments.replaceInStrings("%n", QFileInfo(folder).fileName()).replaceInStrings("%j", Journal::pathFor({}));
        QCOMPARE(cli(arguments, false), exitCode);
        QCOMPARE(s->sim.requestCodes().isEmpty(), exitCode != 0 || arguments.contains("--list-ports"));
        if (!said.isEmpty()) {
            const QRegularExpression pattern(said.replace("%c", QString::number(s->sim.comNumber())));
            const QString text = QString::fromLocal8Bit(out + err);
            QVERIFY2(pattern.isValid(), qPrintable(pattern.errorString()));
            int times = 0;
            for (const QRegularExpressionMatch &m : pattern.globalMatch(text))
                times += m.hasMatch();
            QVERIFY2(times == 1, qPrintable(text));
        }
        if (row.contains("keeps its mode") &&
            QOperatingSystemVersion::currentType() != QOperatingSystemVersion::Windows)
            QCOMPARE(QFile::permissions(file("stary.log")) & 0xf0ff, shared); // owner, group, others
        if (row.contains("colon")) // files in the folder, not Qt's resources
            QVERIFY(QFileInfo(folder + "/:odczyt").size() == 523 && QFileInfo::exists(folder + "/:linia.log"));
    }

    // A protocol is written whole or not at all: an earlier file stays as it was,
    // nothing cut is left beside it, and the reason is given.
    void aProtocolIsWrittenWholeOrNotAtAll_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("sizeLimit"); // bytes a file may grow to, 0: no limit
        QTest::addColumn<bool>("written");
        QTest::newRow("over an earlier one") << "stary.pdf" << 0 << true;
        QTest::newRow("beyond the file size limit") << "stary.pdf" << 8192 << false;
        QTest::newRow("into a folder where a file is") << "stary.pdf/nowy.pdf" << 0 << false;
    }
    void aProtocolIsWrittenWholeOrNotAtAll()
    {
        QFETCH(QString, path);
        QFETCH(int, sizeLimit);
        QFETCH(bool, written);
        const QByteArray earlier("%PDF-1.4 an earlier protocol\n");
        writeFile(file("stary.pdf"), earlier);
        ProtocolReport::Content content;
        content.entry.serial = QStringLiteral("40012345");
        content.written = emptyConfiguration();
        QString error;
        bool saved = false;
#ifdef Q_OS_UNIX
        if (sizeLimit) { // as "ulimit -f" leaves veskor-cli: a write beyond fails, no signal ends it
            const auto ignored = ::signal(SIGXFSZ, SIG_IGN);
            rlimit before{};
            ::getrlimit(RLIMIT_FSIZE, &before);
            const rlimit limit{rlim_t(sizeLimit), before.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            saved = ProtocolReport::write(s->dir.filePath(path), content, &error);
            ::setrlimit(RLIMIT_FSIZE, &before);
            ::signal(SIGXFSZ, ignored);
        } else
#endif
        {
            if (sizeLimit)
                QSKIP("no size limits here");
            saved = ProtocolReport::write(s->dir.filePath(path), content, &error);
        }
        QCOMPARE(saved, written);
        QCOMPARE(QDir(s->dir.path()).entryList({"stary.pdf*", "nowy.pdf*"}, QDir::Files).size(), 1);
        if (written) {
            QVERIFY(readFile(file("stary.pdf")).startsWith("%PDF-") && readFile(file("stary.pdf")).endsWith("%%EOF\n"));
        } else {
            QCOMPARE(readFile(file("stary.pdf")), earlier);
            QVERIFY2(error.startsWith(QStringLiteral("nie można zapisać pliku ")), qPrintable(error));
        }
    }

    // Private, named by UTC, and rotation touches no file but the program's own logs.
    void theNewestLogsAreKept()
    {
        qputenv("TZ", "Europe/Warsaw"); // names by UTC, not by the clock on the wall
        const QString folder = s->dir.filePath("logs");
        QDir().mkpath(folder);
        for (int i = 10; i < 32; ++i)
            writeFile(folder + QStringLiteral("/veskor-20261210-1000%1-000.log").arg(i), "x");
        for (const char *other : {"/notatki.log", "/veskor-kopia.log", "/veskor-20261210-100000-000.log.txt"})
            writeFile(folder + other, "x");
        LineLog log;
        QVERIFY(log.openInFolder(folder, "COM 9"));
        log.close("x");
        QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(left.size(), 23);
        QCOMPARE(left.first(), QStringLiteral("notatki.log"));
        QCOMPARE(left.at(2), QStringLiteral("veskor-20261210-100013-000.log"));
        QVERIFY(left.at(21).startsWith(QDateTime::currentDateTimeUtc().toString("'veskor-'yyyyMMdd-HH")));
        const auto modes = [](QFile::Permissions p) { return int(p) & 0xf0ff; }; // owner, group, others
        if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
            return; // private there by the user's folder
        QCOMPARE(modes(QFile::permissions(folder + '/' + left.at(21))), int(QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(modes(QFile::permissions(folder)), int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
};

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
