// The service records' figures: the local commit of one session, sending a backlog
// to the central database, and the local store's size. Against a throw-away
// PostgreSQL (scripts/pg-test-server) unless a connection string is given.
//   bench_records [ODBC-CONNECTION-STRING]
#include "CentralDatabase.h"
#include "RecordStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace {
// Builds one session's journal entry in which only the serial varies, as 40000000 + i, and the
// protocol's name is made from it: i = 3 gives "40000003" and "40000003-20261213-080000.pdf". Its
// start is the time of the call.
Journal::Entry entry(int i)
{
    Journal::Entry e;
    e.start = QDateTime::currentDateTime();
    e.program = QStringLiteral("veskor-cli 02.01");
    e.port = QStringLiteral("COM 9");
    e.serial = QString::number(40000000 + i);
    e.module = QStringLiteral("MKV 02.00l");
    e.operation = QStringLiteral("zapis");
    e.file = QStringLiteral("Kowalski ul. Łąkowa 5.qovsms");
    e.fingerprint = QStringLiteral("4e5cd280dcbee6c9");
    e.result = Journal::resultWord(Journal::Result::Success);
    e.seconds = 7.4;
    e.protocol = QStringLiteral("%1-20261213-080000.pdf").arg(e.serial);
    return e;
}

// The database file plus its "-wal" file; QFileInfo counts a missing file as 0 bytes, so after a
// close that folded the log in, only the main file counts.
qint64 storeBytes(const QString &path)
{
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

// Adds entry(0) to entry(count - 1), each with the same protocol bytes; a failed add is printed
// and the loop goes on. Returns the whole loop's time in milliseconds.
double fill(RecordStore &store, int count, const QByteArray &protocol, QList<double> *ms = nullptr)
{
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < count; ++i) {
        QElapsedTimer one;
        one.start();
        if (!store.add(RecordStore::recordOf(entry(i), QStringLiteral("Jan Kowalski"), protocol)))
            std::printf("store: %s\n", qPrintable(store.errorString()));
        // Nanoseconds to milliseconds: 1,500,000 ns is 1.5 ms.
        if (ms)
            ms->append(double(one.nsecsElapsed()) / 1e6);
    }
    return double(all.elapsed());
}

// Only the send is timed: the store is filled in its own temporary folder before the timer starts.
// The rate divides by at least 0.001 s, so a send with no measurable time divides by no zero;
// 10,000 records in 2.5 s print 4000 records/s.
void send(const QString &connection, const QString &what, int count, const QByteArray &protocol)
{
    QTemporaryDir dir;
    RecordStore store(dir.filePath(QStringLiteral("veskor.db")));
    fill(store, count, protocol);
    CentralDatabase central(connection);
    QElapsedTimer t;
    t.start();
    const CentralDatabase::Sent sent = central.sendWaiting(store, 600 * 1000);
    const double s = double(t.elapsed()) / 1000;
    std::printf("send %-28s %6d records in %6.2f s = %8.0f records/s%s\n", qPrintable(what), sent.sent, s,
                sent.sent / std::max(s, 0.001), sent.error.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + sent.error + QLatin1Char(')')));
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray protocol(24 * 1024, 'p'); // a protocol's PDF is about 24 KB

    {
        QTemporaryDir dir;
        RecordStore store(dir.filePath(QStringLiteral("veskor.db")));
        fill(store, 1, protocol); // the store made, as on a laptop that has recorded before
        QList<double> ms;
        fill(store, 200, protocol, &ms);
        // Sorted, the 200 times give ms[100], the upper middle value, as the median and the last
        // as the worst.
        std::sort(ms.begin(), ms.end());
        std::printf("local commit of one session (with its protocol, synchronous=FULL): median %.2f ms, worst %.2f ms\n",
                    ms[ms.size() / 2], ms.last());
    }
    // Two stores of 1,000 records, each in its own temporary folder: one with empty protocols, one
    // with 24 KB each.
    for (const bool withProtocol : {false, true}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("veskor.db"));
        {
            RecordStore store(path);
            fill(store, 1000, withProtocol ? protocol : QByteArray());
        } // closed: its write-ahead log goes into the file
        std::printf("store size per 1,000 sessions %s: %.1f MB\n", withProtocol ? "with protocols   " : "without protocols",
                    double(storeBytes(path)) / 1e6);
    }

    QString connection = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The server runs as an unprivileged user: its folder lies where that user may go.
    const QString server = QDir::temp().filePath(QStringLiteral("veskor-bench-pg-%1").arg(QCoreApplication::applicationPid()));
    const QString script = QStringLiteral(VESKOR_SOURCE_DIR "/scripts/pg-test-server");
    if (connection.isEmpty()) {
        // A failed start ends the run with status 0, after the local figures and with no send
        // figures.
        if (QProcess::execute(script, {QStringLiteral("start"), server}) != 0) {
            std::printf("no PostgreSQL to send to (scripts/pg-test-server failed)\n");
            return 0;
        }
        QFile file(server + QStringLiteral("/connection"));
        file.open(QIODevice::ReadOnly);
        // trimmed drops the line end the connection file may hold.
        connection = QString::fromUtf8(file.readAll()).trimmed();
    }
    send(connection, QStringLiteral("10,000 without protocols"), 10000, QByteArray());
    send(connection, QStringLiteral("1,000 with protocols"), 1000, protocol);
    // The server is stopped only when it was started here, that is when no connection string was
    // given.
    if (argc <= 1)
        QProcess::execute(script, {QStringLiteral("stop"), server});
    return 0;
}
