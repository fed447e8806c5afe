// Sessions reach the utility's central database (a throw-away PostgreSQL the tests
// start, reached through ODBC as a laptop would) exactly once, from veskor-cli and
// from the window, and whatever cannot go waits in the laptop's store.
#include "CentralDatabase.h"
#include "CentralSender.h"
#include "ConfigurationFile.h"
#include "RecordStore.h"
#include "SimulatedSession.h"
#include "TestFiles.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QUuid>


// A database (or network) that stops answering once the laptop has sent `after` bytes.
class GoingSilent : public QObject {
public:
    GoingSilent(quint16 target, qint64 after)
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this, target, after] {
            while (QTcpSocket *laptop = server.nextPendingConnection()) {
                auto *database = new QTcpSocket(laptop);
                database->connectToHost(QHostAddress::LocalHost, target);
                connect(laptop, &QTcpSocket::readyRead, this, [this, laptop, database, after] {
                    const QByteArray bytes = laptop->readAll();
                    if ((sent += bytes.size()) <= after)
                        database->write(bytes);
                });
                connect(database, &QTcpSocket::readyRead, this, [this, laptop, database, after] {
                    if (const QByteArray bytes = database->readAll(); sent <= after)
                        laptop->write(bytes);
                });
            }
        });
    }
    QTcpServer server;
    qint64 sent = 0;
};

class TestRecords : public QObject {
    Q_OBJECT
private:
    SimulatedSession *s = nullptr;
    QString m_central; // the ODBC connection string of the test's database
    QByteArray out, err;

    static QString stateFile(const char *name)
    {
        return QStringLiteral(VESKOR_CENTRAL_DB "/") + QLatin1String(name);
    }
    // A question to the database as its owner (a DBA) asks it: the first column of the first row.
    static QString ask(const QString &sql)
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("owner"));
        QSqlQuery q(db);
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("(%1)").arg(q.lastError().text());
    }
    QProcess *start(const QStringList &arguments, const QString &central)
    {
        const QByteArray settings = "[PORTS]\r\n" + s->sim.portsLine() + "\r\n[MAIN]\r\nJournal=" +
                                    QFile::encodeName(s->dir.filePath("dziennik.csv")) + "\r\nCentralDatabase=" +
                                    central.toUtf8() + "\r\n";
        if (readFile(s->dir.filePath("QOVMS.ini")) != settings) // never rewritten under a program reading it
            writeFile(s->dir.filePath("QOVMS.ini"), settings);
        const QString program = s->dir.filePath("veskor-cli");
        if (!QFile::exists(program))
            QFile::copy(QStringLiteral(VESKOR_CLI_PATH), program);
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString beside = QFileInfo(QStringLiteral(VESKOR_CLI_PATH)).absolutePath(); // Windows: the run-time and plug-ins
        env.insert("PATH", QDir::toNativeSeparators(beside) + QDir::listSeparator() + env.value("PATH"));
        env.insert("QT_PLUGIN_PATH", beside);
        p->setProcessEnvironment(env);
        p->start(program, arguments);
        return p;
    }
    int cli(const QStringList &arguments, const QString &central)
    {
        QProcess *p = start(arguments, central);
        QSignalSpy finished(p, &QProcess::finished); // the simulator answers from this event loop
        if (!finished.wait(120000))
            return -1;
        out = p->readAllStandardOutput();
        err = p->readAllStandardError();
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
    }
    // count records waiting in the laptop's store, each a session of module serial by technician tag.
    void fillStore(int count, const QString &tag)
    {
        RecordStore store;
        Journal::Entry e;
        e.start = QDateTime::currentDateTime();
        e.operation = QStringLiteral("zapis");
        e.result = Journal::resultWord(Journal::Result::Success);
        for (int i = 0; i < count; ++i) {
            e.serial = QString::number(50000000 + i);
            QVERIFY(store.add(RecordStore::recordOf(e, tag, i % 10 ? QByteArray() : QByteArray(20000, 'p'))));
        }
    }
    int centralCount(const QString &tag) { return ask("SELECT COUNT(*) FROM veskor_sessions WHERE technician = '" + tag + "'").toInt(); }

private slots:
    void initTestCase()
    {
        m_central = QString::fromUtf8(readFile(stateFile("connection"))).trimmed();
        QVERIFY2(!m_central.isEmpty(), "the test database is not running (scripts/pg-test-server)");
        QSqlDatabase owner = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("owner"));
        owner.setDatabaseName(QString::fromUtf8(readFile(stateFile("owner-connection"))).trimmed());
        QVERIFY2(owner.open(), qPrintable(owner.lastError().text()));
    }
    void init()
    {
        s = new SimulatedSession;
        qputenv("XDG_DATA_HOME", QFile::encodeName(s->dir.filePath("dane"))); // the store, journal and logs: ours
        for (const char *part : {"", "-wal", "-shm"}) // Windows has no such variable: the user's store starts empty
            QFile::remove(RecordStore::defaultPath() + QLatin1String(part));
        QVERIFY(s->startSimulator());
    }
    void cleanup() { delete s; }

    // The database away: the write ends as it would without one, the session waits;
    // --sync then sends it once, with its protocol and no secret.
    void aSessionWaitsThenArrivesOnce()
    {
        const QString away = "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=veskor;Uid=x;Pwd=Tajne-Haslo-7";
        QCOMPARE(cli({"--port", QStringLiteral("COM %1").arg(s->sim.comNumber()), "--read", s->dir.filePath("w.qovsms")}, away), 0);
        TUstawienie u = emptyConfiguration();
        QVERIFY(ConfigurationFile::fromBytes(readFile(s->dir.filePath("w.qovsms")), u));
        u.Pin.setText("4321");
        u.AccessCode.setText("7315");
        u.MeterPassword.setBytes("Xk9Qp");
        QVERIFY(ConfigurationFile::save(s->dir.filePath("w.qovsms"), u));
        QCOMPARE(cli({"--port", QStringLiteral("COM %1").arg(s->sim.comNumber()), "--write", s->dir.filePath("w.qovsms"),
                      "--report", s->dir.filePath("p.pdf")},
                     away),
                 0);
        QVERIFY2(err.contains("czeka sesji: 2.") && !err.contains("Tajne-Haslo-7"), err.constData());
        QCOMPARE(cli({"--sync"}, away), 4);
        QVERIFY(!(out + err).contains("Tajne-Haslo-7"));
        QVERIFY(out.contains("Czeka: 2."));
        const QString serial = QString::fromLatin1(s->sim.reg("G00"));
        const int before = ask("SELECT COUNT(*) FROM veskor_sessions WHERE serial = '" + serial + "'").toInt();
        // The read reached the database before its local mark (a crash between the two): not sent again.
        const RecordStore::Record read = RecordStore().waiting(1).value(0);
        ask("INSERT INTO veskor_sessions SELECT '" + read.id + "', '" + RecordStore::timeText(read.entry.start) + "', 'x', 'x', 'x', 'x', 'x', '" + serial +
            "', 'x', 'odczyt', 'x', 'x', 'x', 'x', 0");
        QCOMPARE(cli({"--sync"}, m_central), 0);
        QVERIFY(out.trimmed().endsWith("ano do bazy centralnej: 1. Czeka: 0.")); // ASCII: Windows prints in the console's code page
        QCOMPARE(cli({"--sync"}, m_central), 0);
        QVERIFY(out.trimmed().endsWith("ano do bazy centralnej: 0. Czeka: 0."));
        QCOMPARE(ask("SELECT COUNT(*) FROM veskor_sessions WHERE serial = '" + serial + "'").toInt(), before + 2);
        // The write's protocol went with it, and no secret in any column.
        const QString write = ask("SELECT concat_ws('|', id, started, program, computer, os_user, technician, port, serial, "
                                  "module, operation, file, fingerprint, result, detail, seconds, "
                                  "encode(substr(protocol, 1, 5), 'escape')) FROM veskor_sessions WHERE serial = '" +
                                  serial + "' AND operation = 'zapis' ORDER BY started DESC LIMIT 1");
        QVERIFY2(write.contains("|powodzenie|") && write.endsWith("|%PDF-"), qPrintable(write));
        for (const char *secret : {"4321", "7315", "Xk9Qp"})
            QVERIFY2(!write.contains(secret), secret);
        // The supervisor's question: newest first, from the central database.
        QCOMPARE(cli({"--history", serial}, m_central), 0);
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QVERIFY(lines.size() >= 2 && lines[0].contains("\tzapis\tw.qovsms\t") && lines[1].contains("\todczyt\t"));
        QCOMPARE(cli({"--history", serial}, away), 4); // the database away: this laptop's own, newest first, said so
        QVERIFY(err.contains("magazynu tego komputera") && out.split('\n').size() == 3 && out.contains("\tzapis\t"));
        QVERIFY(out.indexOf("\tzapis\t") < out.indexOf("\todczyt\t"));
        // A utility that keeps the protocols on the laptops: the row goes alone.
        QCOMPARE(cli({"--port", QStringLiteral("COM %1").arg(s->sim.comNumber()), "--write", s->dir.filePath("w.qovsms"),
                      "--report", s->dir.filePath("p2.pdf")},
                     m_central + "\r\nCentralProtocols=0"),
                 0);
        QCOMPARE(ask("SELECT protocol IS NULL FROM veskor_sessions WHERE serial = '" + serial +
                     "' ORDER BY started DESC LIMIT 1"),
                 QStringLiteral("1"));
#ifdef Q_OS_UNIX
        QCOMPARE(QFileInfo(RecordStore::defaultPath()).permissions() & 0x00ff, QFile::Permissions()); // the user's own
#endif
    }

    // The connection string's password never shows, and hides no other word.
    void aPasswordIsNeverShown()
    {
        const auto shown = [](const char *connection, const char *text) {
            return CentralDatabase::withoutSecret(QString::fromUtf8(text), QString::fromUtf8(connection));
        };
        QCOMPARE(shown("DSN=V;Pwd=y", "nie można połączyć: hasło y"), QStringLiteral("nie można połączyć: hasło ***"));
        QCOMPARE(shown("Driver={X};PWD=Tajne7x;Uid=u", "user u pwd=Tajne7x!"), QStringLiteral("user u pwd=***!"));
        QCOMPARE(shown("Server=s;Password={a;b}}c}", "a;b}c and a;b}c"), QStringLiteral("*** and ***"));
        QCOMPARE(shown("DSN=Veskor", "DSN=Veskor"), QStringLiteral("DSN=Veskor"));
    }

    // Killed mid-send, then sent again; two sends at once: every record once.
    void sendsCutOrTwiceAtOnceStoreEachRecordOnce()
    {
        const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
        fillStore(3000, tag);
        QProcess *first = start({"--sync"}, m_central);
        QTRY_VERIFY_WITH_TIMEOUT(centralCount(tag) > 0, 30000);
        first->kill(); // as kill -9 (TerminateProcess on Windows): no chance to tidy up
        QVERIFY(first->waitForFinished(10000));
        const int cut = centralCount(tag);
        QVERIFY2(cut < 3000, "the send was not cut: raise the count");
        QProcess *a = start({"--sync"}, m_central), *b = start({"--sync"}, m_central);
        QSignalSpy aDone(a, &QProcess::finished), bDone(b, &QProcess::finished);
        QVERIFY((aDone.size() || aDone.wait(120000)) && (bDone.size() || bDone.wait(120000)));
        QCOMPARE(a->exitCode() + b->exitCode(), 0);
        const QRegularExpression sent("bazy centralnej: (\\d+)\\.");
        const int both = sent.match(QString::fromUtf8(a->readAllStandardOutput())).captured(1).toInt() +
                         sent.match(QString::fromUtf8(b->readAllStandardOutput())).captured(1).toInt();
        QCOMPARE(centralCount(tag), 3000);
        QVERIFY(both <= 3000 - cut); // a record the database had is not sent as new
        QCOMPARE(RecordStore().waitingCount(), 0);
    }

    // A database silent mid-batch keeps veskor-cli 10 s at most, leaves its status, loses nothing.
    void aDatabaseSilentMidSendLeavesTheRunItsStatus()
    {
        const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
        fillStore(300, tag);
        auto *proxy = new GoingSilent(QRegularExpression("Port=(\\d+)").match(m_central).captured(1).toUShort(), 100000);
        const QString silent = QString(m_central).replace(QRegularExpression("Port=\\d+"), QStringLiteral("Port=%1").arg(proxy->server.serverPort()));
        QCOMPARE(cli({"--port", QStringLiteral("COM %1").arg(s->sim.comNumber()), "--read", s->dir.filePath("w.qovsms")}, silent), 0);
        // (A send whose login outlasts its 5 s, as under a loaded Wine, never reaches the silence.)
        QVERIFY2(proxy->sent <= 100000 || err.contains("baza centralna nie odpowiada"), err.constData());
        delete proxy; // the server sees the laptop gone, and ends its transaction
        QCOMPARE(cli({"--sync"}, m_central), 0);
        QCOMPARE(centralCount(tag), 300);
    }

    // The window's sessions go from a thread of their own: a database that never
    // answers holds no read, and the one that answers gets the session.
    void theWindowSendsWithoutWaiting()
    {
        QTcpServer mute; // accepts and says nothing: a login that hangs
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        s->openWindow("CentralDatabase=Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" +
                      QByteArray::number(mute.serverPort()) + ";Database=veskor;Uid=x;Pwd=y\r\n");
        QVERIFY(s->connectModule());
        for (int read = 0; read < 2; ++read) { // the second while the first record's send still hangs
            s->click("BitBtnOdczytLicznik");
            QTRY_COMPARE_WITH_TIMEOUT(s->form->statusText(), QStringLiteral("Status: Połączony"), 4000);
        }
        s->click("BitBtnPolacz");
        while (QTcpSocket *login = mute.nextPendingConnection()) // its send ends, and leaves no thread behind
            login->abort();
        mute.close(); // nor does a driver's second try (without SSL) hang
        s->form.reset();
        QVERIFY(!CentralSenderThread::leftBehind());
        const QString serial = QString::fromLatin1(s->sim.reg("G00"));
        const int before = ask("SELECT COUNT(*) FROM veskor_sessions WHERE serial = '" + serial + "'").toInt();
        s->openWindow("CentralDatabase=" + m_central.toUtf8() + "\r\n");
        QVERIFY(s->connectModule());
        s->click("BitBtnOdczytLicznik");
        // All three reads and the connection session: what waited goes with the next.
        QTRY_COMPARE_WITH_TIMEOUT(ask("SELECT COUNT(*) FROM veskor_sessions WHERE serial = '" + serial + "'").toInt(),
                                  before + 3, 20000);
    }

    // Closed while the send it opens with hangs, the window program ends at once; the records wait.
    void theWindowProgramEndsWhileItsSendHangs()
    {
#ifndef Q_OS_WIN
        fillStore(1, QStringLiteral("zamknięcie")); // one is enough to be sent as the window opens
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        writeFile(s->dir.filePath("QOVMS.ini"), "[MAIN]\r\nCentralDatabase=Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" +
                                                    QByteArray::number(mute.serverPort()) + ";Database=v;Uid=x;Pwd=y\r\n");
        QVERIFY(QFile::copy(QStringLiteral(VESKOR_PATH), s->dir.filePath("veskor")));
        QProcess window;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(s->dir.path())); // its own single-instance lock
        window.start(s->dir.filePath("veskor"), {"-platform", "offscreen"});
        QVERIFY(mute.waitForNewConnection(20000)); // what waited is sent as the window opens
        window.terminate();
        QVERIFY(window.waitForFinished(4000)); // the window's 2 s for the send, not the driver's 5
        QVERIFY(window.exitStatus() == QProcess::NormalExit && window.exitCode() == 0);
        QCOMPARE(RecordStore().waitingCount(), 1);
#endif
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestRecords test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int status = QTest::qExec(&test, argc, argv);
#ifdef Q_OS_WIN
    // Under Wine this program, once its windows have sent, hangs in its exit handlers
    // (a thread-local destructor of Qt Core waits for ever); the programs end.
    CentralDatabase::endNow(status);
#endif
    return status;
}
#include "tst_records.moc"
