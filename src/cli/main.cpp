// veskor-cli: the window's link, sequences and checks for scripts and workshops.
#include "CentralDatabase.h"
#include "CliArguments.h"
#include "CliBatch.h"
#include "CliSession.h"
#include "Console.h"
#include "IdleSetting.h"
#include "Journal.h"
#include "PortDescription.h"
#include "PortList.h"
#include "ProfileFile.h"
#include "ProgramFolders.h"
#include "ProgramInfo.h"
#include "ProtocolReport.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QDir>
#include <QFileInfo>

namespace {
QString waitingText(int waiting)
{
    return waiting < 0 ? QStringLiteral("magazyn sesji niedostępny") : QStringLiteral("czeka sesji: %1").arg(waiting);
}

// The window's settings file, read only: the user's own, else the one beside the program.
QString settingsToRead(const ProgramFolders &folders)
{
    if (QFileInfo::exists(folders.settingsFile) || folders.programSettingsFile.isEmpty())
        return folders.settingsFile;
    return folders.programSettingsFile;
}

// A number for a device named by its path: its own where it has one, else one
// above every port the list and the settings can name.
int numberFor(PortNaming &naming, const QString &device)
{
    if (const int n = naming.numberForDevice(device))
        return n;
    int n = 65535;
    while (naming.explicitMap().contains(n))
        --n;
    naming.map(n, device);
    return n;
}
// What waits goes to the central database at the end of a run, within a few seconds;
// what cannot go waits for the next run or --sync. A database that stops answering
// mid-send (no driver times a statement out) is left behind: the records are in the
// store, and the send's open transaction dies with the connection.
int sendAfterRun(const QString &settings, int status)
{
    const QString connection = CentralDatabase::connectionStringFor(settings);
    if (connection.isEmpty())
        return status;
    const bool protocols = CentralDatabase::sendsProtocols(settings);
    if (const QString problem = CentralDatabase::protocolsSettingProblem(settings); !problem.isEmpty())
        printLine(stderr, QStringLiteral("veskor-cli: ") + problem);
    // The send runs here; a watch on a plain thread of its own (no Qt, no driver: under
    // Wine a program whose thread had used the ODBC driver could hang in its exit)
    // ends the program when the database stops answering mid-send.
    std::mutex mutex;
    std::condition_variable over;
    bool done = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!over.wait_for(lock, std::chrono::seconds(10), [&done] { return done; })) {
            printLine(stderr, QStringLiteral("veskor-cli: baza centralna nie odpowiada; sesje czekają w magazynie na "
                                             "następne wysłanie (veskor-cli --sync)."));
            CentralDatabase::endNow(status); // the send is never waited for, nor exited under
        }
    });
    CentralDatabase::Sent result;
    {
        RecordStore store;
        CentralDatabase central(connection);
        central.setSendsProtocols(protocols);
        result = central.sendWaiting(store, 5000);
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    over.notify_one();
    watch.join();
    if (!result.error.isEmpty())
        printLine(stderr, QStringLiteral("veskor-cli: baza centralna: %1; %2.").arg(result.error, waitingText(result.waiting)));
    return status;
}

int sync(const QString &settings)
{
    RecordStore store;
    const QString connection = CentralDatabase::connectionStringFor(settings);
    if (connection.isEmpty()) {
        printLine(stderr, QStringLiteral("veskor-cli: w pliku %1 nie ustawiono bazy centralnej ([MAIN] "
                                         "CentralDatabase=); sesje czekają w %2.")
                              .arg(QDir::toNativeSeparators(settings), QDir::toNativeSeparators(store.path())));
        return CliSession::Usage;
    }
    CentralDatabase central(connection);
    central.setSendsProtocols(CentralDatabase::sendsProtocols(settings));
    if (const QString problem = CentralDatabase::protocolsSettingProblem(settings); !problem.isEmpty())
        printLine(stderr, QStringLiteral("veskor-cli: ") + problem);
    // Another program sending from this store is waited for, then the rest is sent.
    const CentralDatabase::Sent sent = central.sendWaiting(store, 3600 * 1000, 60 * 1000);
    if (!sent.error.isEmpty())
        printLine(stderr, QStringLiteral("veskor-cli: ") + sent.error);
    printLine(stdout, sent.waiting < 0
                          ? QStringLiteral("Wysłano do bazy centralnej: %1. Magazyn sesji niedostępny.").arg(sent.sent)
                          : QStringLiteral("Wysłano do bazy centralnej: %1. Czeka: %2.").arg(sent.sent).arg(sent.waiting));
    return sent.reached && sent.waiting == 0 ? CliSession::Success : CliSession::LineLost;
}

int history(const QString &settings, const QString &serial)
{
    QList<RecordStore::Record> records;
    int status = CliSession::Success;
    const QString connection = CentralDatabase::connectionStringFor(settings);
    bool fromCentral = false;
    if (!connection.isEmpty()) {
        CentralDatabase central(connection);
        fromCentral = central.history(serial, &records);
        if (!fromCentral) {
            printLine(stderr, QStringLiteral("veskor-cli: %1; sesje z magazynu tego komputera:").arg(central.errorString()));
            status = CliSession::LineLost;
        }
    }
    if (!fromCentral) {
        RecordStore store;
        records = store.history(serial);
        if (!store.errorString().isEmpty()) {
            printLine(stderr, QStringLiteral("veskor-cli: ") + store.errorString());
            return CliSession::LineLost;
        }
    }
    for (const RecordStore::Record &r : std::as_const(records))
        printLine(stdout, QStringList{Journal::timeText(r.entry.start), r.technician, r.computer, r.entry.operation,
                                      r.entry.file, r.entry.fingerprint, r.entry.result}
                              .join(QLatin1Char('\t')));
    if (records.isEmpty())
        printLine(stdout, QStringLiteral("Brak sesji modułu %1.").arg(serial));
    return status;
}
} // namespace

// Qt Sql's own English warnings ("QODBCResult::exec: …") repeat what the program says in Polish.
QtMessageHandler standardHandler = nullptr;
void quietSqlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QtMessageHandler standard = standardHandler;
    if (type == QtWarningMsg && (message.startsWith(QLatin1String("QODBC")) || message.startsWith(QLatin1String("QSql"))))
        return;
    if (standard)
        standard(type, context, message);
}

int main(int argc, char *argv[])
{
    openStandardStreams();
    standardHandler = qInstallMessageHandler(quietSqlWarnings);
    // Qt Gui only for a protocol's drawing; a read or a compare runs on Qt Core alone.
    const bool drawing = CliArguments::wantsDrawing(argc, argv);
    if (drawing)
        drawWithoutDisplay();
    const std::unique_ptr<QCoreApplication> app =
        drawing ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    ProgramInfo::setNames();
    QCoreApplication::setApplicationName(QStringLiteral("veskor-cli"));
    ProgramInfo::loadQtTranslation(*app);

    CliArguments args = CliArguments::parse(QCoreApplication::arguments());
    const auto refused = [&args] {
        printLine(stderr, QStringLiteral("veskor-cli: ") + args.error);
        return CliSession::Usage;
    };
    switch (args.command) {
    case CliArguments::Command::None:
        return refused();
    case CliArguments::Command::Version:
        printLine(stdout, QStringLiteral("Veskor %1").arg(QCoreApplication::applicationVersion()));
        return 0;
    case CliArguments::Command::Help:
        printLine(stdout, args.helpText);
        return 0;
    default:
        break;
    }

    const ProgramFolders folders = ProgramFolders::forProgramIn(QCoreApplication::applicationDirPath());
    const QString settings = settingsToRead(folders);
    const QString journal = Journal::pathFor(settings);
    args.checkFiles({folders.settingsFile, folders.programSettingsFile, settings}, journal,
                    Journal::defaultWaitingPath(journal));
    if (args.command == CliArguments::Command::None)
        return refused();
    if (args.command == CliArguments::Command::Sync)
        return sync(settings);
    if (args.command == CliArguments::Command::History)
        return history(settings, args.serial);
    PortNaming naming = PortNaming::fromSettings(settings);
    if (args.command == CliArguments::Command::ListPorts) {
        ProfileFile ini(settings);
        ini.load();
        const bool detect = ini.readBool(QStringLiteral("MAIN"), QStringLiteral("DetectCOM"), true);
        for (const QString &entry : PortList::entries(detect, *PortSource::system(naming))) {
            const QString device = naming.devicePath(PortNaming::numberFromEntry(entry));
            const QString probe = PortDescription::of(device);
            printLine(stdout, entry + QLatin1Char('\t') + device + (probe.isEmpty() ? QString() : QLatin1Char('\t') + probe));
        }
        return 0;
    }

    if (!args.idleGiven) { // the settings' Idle=, as the window takes it
        const IdleSetting::Value idle = IdleSetting::from(settings);
        args.idleSeconds = idle.seconds;
        if (!idle.refusal.isEmpty())
            printLine(stderr, QStringLiteral("veskor-cli: ") + idle.refusal);
    }
    if (!CentralDatabase::connectionStringFor(settings).isEmpty()) { // its driver loaded before the port is opened
        QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("veskor-odbc-load"));
        QSqlDatabase::removeDatabase(QStringLiteral("veskor-odbc-load"));
    }
    const int number = args.port ? args.port : numberFor(naming, args.portDevice);
    CliSession session(naming, QStringLiteral("COM %1").arg(number), args.portEntry(), args.log,
                       args.idleSeconds * 1000, Journal::pathFor(settings));
    session.setReport(args.report, ProtocolReport::technician(settings));
    watchInterruptions(&session, [&session](int signal) { session.interrupt(signal); });
    const auto command = args.command == CliArguments::Command::Read    ? CliSession::Command::Read
                         : args.command == CliArguments::Command::Write ? CliSession::Command::Write
                                                                        : CliSession::Command::Compare;
    const int status = args.batch
                           ? CliBatch(session, ProtocolReport::folderBeside(folders.configurations)).run(args.file, args.count)
                           : session.run(command, args.file);
    return sendAfterRun(settings, status); // its own trouble never changes what the run ends with
}
