/*
 * Turns a veskor-cli argument list into one command with its settings, then refuses file choices
 * that would write over the wrong file. parse reads the words with QCommandLineParser; on any
 * refusal it returns with command None and error set. A later call to checkFiles acts only on a
 * Read, Write or Compare result and may refuse the same way, comparing the log, the protocol and a
 * read's FILE with the settings files, the journal and each other through sameFile. portNumber and
 * isDevicePath tell which kind of port was typed, and wantsDrawing scans the raw argv on its own.
 */
#include "CliArguments.h"

#include "IntegerText.h"
#include "LineLog.h"
#include "PortNaming.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>

// Returns the COM number typed, or 0 when the text is no COM port. The match is case-insensitive
// with at most one space: "com 9" and "COM9" give 9. "COM09" does not match and gives 0.
// "COM70000" matches five digits, but 70000 exceeds 65535, so it gives 0 too.
quint16 CliArguments::portNumber(const QString &text)
{
    // No leading zero: the number read back must be the one typed. Anchored whole:
    // "$" alone would let a newline after the number through.
    static const QRegularExpression com(QRegularExpression::anchoredPattern(QStringLiteral("COM ?([1-9][0-9]{0,4})")),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(text);
    const uint n = m.hasMatch() ? m.captured(1).toUInt() : 0;
    return n <= 65535 ? quint16(n) : 0;
}

// A device path is taken only where PortNaming accepts such paths and the text starts with '/' and
// is longer than "/" alone: "/dev/ttyUSB0" passes, "/" does not.
bool CliArguments::isDevicePath(const QString &text)
{
    // No control character: a path typed with a newline after it is not the device's.
    return PortNaming::acceptsDevicePaths() && text.startsWith(QLatin1Char('/')) && text.size() > 1 &&
           std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

namespace {
// A module's serial number as the journal holds it: letters and digits, nothing a
// pattern or a terminal would read otherwise.
bool isSerialNumber(const QString &text)
{
    // One to 32 characters, each an ASCII letter or digit; the check below 0x80 keeps out the
    // letters and digits of other scripts that isLetterOrNumber would accept.
    return !text.isEmpty() && text.size() <= 32 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; });
}

// Where a path leads: its links followed, a link to a file not there yet too
// (writing through it creates that file), and the folders that are there as the
// system spells them.
QString resolved(const QString &path)
{
    // The path is made absolute and cleaned before any link is followed. At most 40 hops are
    // taken, so a loop of links stops with the last target reached.
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    for (int hops = 0; info.isSymbolicLink() && hops < 40; ++hops) // a loop of links ends somewhere
        info.setFile(QDir::cleanPath(info.symLinkTarget()));
    if (info.exists())
        return info.canonicalFilePath();
    // For a missing file the walk climbs to the nearest folder that exists, gathering the missing
    // parts: for "/tmp/x/y/log" with only /tmp there, rest becomes "x/y/log" and is joined to the
    // canonical /tmp.
    QString rest = info.fileName();
    QFileInfo folder(info.absolutePath());
    // The climb also stops at the root, or where a folder's parent path is its own path, so it
    // ends on any input.
    while (!folder.exists() && !folder.isRoot() && folder.absolutePath() != folder.absoluteFilePath()) {
        rest.prepend(folder.fileName() + QLatin1Char('/'));
        folder.setFile(folder.absolutePath());
    }
    const QString there = folder.canonicalFilePath();
    // When even the reached folder has no canonical path, the plain absolute path is used instead.
    return there.isEmpty() ? info.absoluteFilePath() : QDir(there).filePath(rest);
}

std::filesystem::path systemPath(const QString &path)
{
    // Handed over as UTF-16, so std::filesystem converts the name to the system's own encoding and
    // non-ASCII names reach the file system whole.
    return std::filesystem::path(path.toStdU16String());
}

// The first bytes of a regular file; nothing of a device or a FIFO, whose reading could wait for ever.
QByteArray head(const QString &path)
{
    // Up to 64 bytes; a path that is no regular file, or that cannot be opened, gives an empty
    // array.
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
}
} // namespace

// equivalent is called with an error_code, so it does not throw; when either file is missing it
// answers false and the paths are compared instead.
bool CliArguments::sameFile(const QString &a, const QString &b)
{
    std::error_code error;
    if (std::filesystem::equivalent(systemPath(a), systemPath(b), error)) // both there: hard links too
        return true;
    // QDir compares as the file system does (letter case aside on Windows); QFileInfo
    // would call any two missing files the same.
    return QDir(resolved(a)) == QDir(resolved(b));
}

void CliArguments::checkFiles(const QStringList &settingsFiles, const QString &journalFile, const QString &waitingFile)
{
    // The lambda returns void, so "return refuse(...)" both records the reason and ends checkFiles
    // at the first refusal.
    const auto refuse = [this](const QString &why) {
        command = Command::None;
        error = why;
    };
    const auto named = [](const QString &path) { return QDir::toNativeSeparators(path); };
    // Other commands, and a result parse already refused, pass unchanged, so this runs after
    // parse.
    if (command != Command::Read && command != Command::Write && command != Command::Compare)
        return;
    if (!log.isEmpty() && !report.isEmpty() && sameFile(log, report))
        return refuse(QStringLiteral("--log i --report nie mogą wskazywać tego samego pliku."));
    // given is "--read" only for a read. The third pair then checks a read's FILE, the file being
    // written, against the settings and the journal. For a write or a compare its path is empty
    // and it is skipped.
    const QString given = command == Command::Read ? QStringLiteral("--read") : QString();
    for (const auto &[option, path] : {std::pair{QStringLiteral("--log"), log}, {QStringLiteral("--report"), report},
                                       {given, given.isEmpty() ? QString() : file}}) {
        if (path.isEmpty())
            continue;
        // The option != given test keeps a read's FILE from being compared with itself. For a
        // write, given is empty, so --log and --report are both compared with FILE.
        if (option != given && sameFile(path, file))
            return refuse(QStringLiteral("%1 nie może wskazywać pliku konfiguracji %2.").arg(option, named(file)));
        for (const QString &settings : settingsFiles) { // the user's and the one beside the program
            if (!settings.isEmpty() && sameFile(path, settings))
                return refuse(QStringLiteral("%1 nie może wskazywać pliku ustawień %2.").arg(option, named(settings)));
        }
        // A journal or waiting-journal path is refused for any option: for example --read
        // dziennik.csv.
        if (sameFile(path, journalFile) || sameFile(path, waitingFile))
            return refuse(QStringLiteral("%1 nie może wskazywać dziennika prac %2.").arg(option, named(path)));
    }
    // Only what the program wrote before is written over: a log over an earlier log
    // (a terminal or a pipe takes one too), a protocol over an earlier PDF.
    const QFileInfo logInfo(log);
    // An existing log target is refused when it is a folder, a disk, a named pipe, or a regular
    // file whose first bytes LineLog::isLog does not accept; any other existing target, such as a
    // terminal, passes.
    if (!log.isEmpty() && logInfo.exists() &&
        (logInfo.isDir() || isDiskOrFifo(log) || (logInfo.isFile() && !LineLog::isLog(head(log)))))
        return refuse(QStringLiteral("--log wskazuje %1, który nie jest dziennikiem linii tego programu; podaj nowy "
                                     "plik albo wcześniejszy dziennik linii.")
                          .arg(named(log)));
    // An existing report must begin with "%PDF-"; a device or a FIFO reads as empty here and is
    // refused.
    if (!report.isEmpty() && QFileInfo::exists(report) && !head(report).startsWith("%PDF-"))
        return refuse(QStringLiteral("--report wskazuje %1, który nie jest plikiem PDF; podaj nowy plik albo "
                                     "wcześniejszy protokół.")
                          .arg(named(report)));
}

// A failed status lookup answers false. A block device answers true. A FIFO answers true only when
// it has a canonical path outside /proc/.
bool CliArguments::isDiskOrFifo(const QString &path)
{
    // A disk is never a log; a named pipe nobody reads would hold the run at its opening.
    // What the program's own streams are (/dev/stderr on a pipe) resolves to no named file.
    std::error_code error;
    const auto status = std::filesystem::status(QFile::encodeName(path).toStdString(), error);
    if (error)
        return false;
    return std::filesystem::is_block_file(status) ||
           (std::filesystem::is_fifo(status) && !QFileInfo(path).canonicalFilePath().isEmpty() &&
            !QFileInfo(path).canonicalFilePath().startsWith(QLatin1String("/proc/")));
}

// Reads argv before any application object exists, matching -report, --report, -report=... and
// --report=... and the same four spellings of batch; "--reports" matches none of them.
bool CliArguments::wantsDrawing(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        for (const char *name : {"report", "batch"}) {
            const QByteArray option = QByteArray("-") + name;
            if (a == option || a == '-' + option || a.startsWith(option + '=') || a.startsWith('-' + option + '='))
                return true;
        }
    }
    return false;
}

CliArguments CliArguments::parse(const QStringList &arguments)
{
    CliArguments out;
    QCommandLineParser parser;
    // Single-dash words are read as long options, so -port equals --port, just as wantsDrawing
    // counts -report.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral(
            "Veskor v. %1 z wiersza poleceń: odczyt, zapis z weryfikacją i porównanie konfiguracji "
            "modułu telemetrycznego GSM.\n\nKody wyjścia: 0 powodzenie, 1 błędne wywołanie, 2 plik "
            "odrzucony, 3 moduł odrzucony lub nie odpowiada, 4 utracone połączenie, niezgodność po "
            "weryfikacji lub różnice, 5 nie można otworzyć portu, 6 zapisany i zweryfikowany, ale protokołu nie "
            "zapisano, 130 i 143 przerwany (Ctrl+C, SIGTERM).")
            .arg(QCoreApplication::applicationVersion()));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Pokazuje tę pomoc i kończy program."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Pokazuje wersję programu i kończy program."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        PortNaming::acceptsDevicePaths()
            ? QStringLiteral("Port: \"COM 9\" lub COM9 (jak na liście portów) albo urządzenie, np. /dev/ttyUSB0.")
            : QStringLiteral("Port: \"COM 9\" lub COM9 (jak na liście portów)."),
        QStringLiteral("port"));
    const QCommandLineOption read(QStringLiteral("read"), QStringLiteral("Odczytuje moduł i zapisuje plik."),
                                  QStringLiteral("plik"));
    const QCommandLineOption write(
        QStringLiteral("write"), QStringLiteral("Zapisuje plik do modułu i weryfikuje zapis."), QStringLiteral("plik"));
    const QCommandLineOption compare(QStringLiteral("compare"),
                                     QStringLiteral("Sprawdza, czy moduł zawiera konfigurację z pliku."),
                                     QStringLiteral("plik"));
    const QCommandLineOption listPorts(QStringLiteral("list-ports"), QStringLiteral("Pokazuje listę portów."));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Zapisuje dziennik linii do pliku."),
                                 QStringLiteral("plik"));
    const QCommandLineOption report(QStringLiteral("report"),
                                    QStringLiteral("Po zweryfikowanym zapisie zapisuje protokół konfiguracji (PDF)."),
                                    QStringLiteral("plik.pdf"));
    const QCommandLineOption idle(QStringLiteral("idle"),
                                  QStringLiteral("Ile sekund (1-600) czekać na odpowiedź modułu w trakcie "
                                                 "odczytu lub zapisu; domyślnie 15."),
                                  QStringLiteral("sekundy"));
    const QCommandLineOption batch(QStringLiteral("batch"),
                                   QStringLiteral("Z --write: zapisuje ten sam plik do kolejnych modułów, aż do Ctrl+C."));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Z --batch: kończy po tylu modułach."),
                                   QStringLiteral("n"));
    const QCommandLineOption sync(QStringLiteral("sync"),
                                  QStringLiteral("Wysyła do bazy centralnej sesje, które na nią czekają."));
    const QCommandLineOption history(QStringLiteral("history"),
                                     QStringLiteral("Pokazuje sesje modułu o tym numerze seryjnym, od najnowszej."),
                                     QStringLiteral("numer"));
    parser.addOptions(
        {help, version, port, read, write, compare, listPorts, log, report, idle, batch, count, sync, history});
    // Kept before any refusal, so a refused result still carries the help text.
    out.helpText = parser.helpText();
    const auto refuse = [&out](const QString &why) {
        out.command = Command::None;
        out.error = why;
        return out;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    // Version is checked before help, so "--help --version" gives Version.
    if (parser.isSet(version)) {
        out.command = Command::Version;
        return out;
    }
    if (parser.isSet(help)) {
        out.command = Command::Help;
        return out;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("nieoczekiwany argument \"%1\" (port ze spacją trzeba ująć w cudzysłów: "
                                     "--port \"COM 9\").")
                          .arg(parser.positionalArguments().first()));
    // Flags too: each name of an option counts, as often as it was typed.
    for (const QCommandLineOption *o :
         {&port, &read, &write, &compare, &listPorts, &log, &report, &idle, &batch, &count, &sync, &history}) {
        // optionNames holds each name as often as it was typed, so "--batch --batch" or two --port
        // are refused; these options each have one name.
        if (parser.optionNames().count(o->names().constFirst()) > 1)
            return refuse(QStringLiteral("opcja --%1 podana więcej niż raz.").arg(o->names().constFirst()));
    }
    const int commands = int(parser.isSet(read)) + int(parser.isSet(write)) + int(parser.isSet(compare));
    // Commands that stand alone: no port, no other option.
    for (const auto &[option, alone] : {std::pair{&listPorts, Command::ListPorts}, {&sync, Command::Sync},
                                        {&history, Command::History}}) {
        if (!parser.isSet(*option))
            continue;
        // Any other option refuses a standalone command; duplicates were already refused. serial
        // takes the --history value, which is empty for --list-ports and --sync.
        if (parser.optionNames().size() > 1)
            return refuse(QStringLiteral("--%1 nie łączy się z żadną inną opcją.").arg(option->names().constFirst()));
        out.command = alone;
        out.serial = parser.value(history);
        if (alone == Command::History && !isSerialNumber(out.serial))
            return refuse(QStringLiteral("--history potrzebuje numeru seryjnego modułu (do 32 liter i cyfr), nie \"%1\".")
                              .arg(out.serial));
        return out;
    }
    // Zero commands, or two such as --read with --write, are refused, as is a command without
    // --port.
    if (commands != 1 || !parser.isSet(port))
        return refuse(QStringLiteral("podaj --port i jedno z --read, --write, --compare (--help pokazuje wszystko)."));

    const QString portText = parser.value(port);
    out.port = portNumber(portText);
    // The number is tried first, the device path only without one; "COM 0" is neither and is
    // refused below.
    if (!out.port && isDevicePath(portText))
        out.portDevice = portText;
    if (!out.port && out.portDevice.isEmpty())
        return refuse(QStringLiteral("nieznany port \"%1\": podaj \"COM n\" lub COMn, n od 1 do 65535%2.")
                          .arg(portText, PortNaming::acceptsDevicePaths()
                                             ? QStringLiteral(", albo ścieżkę urządzenia, np. /dev/ttyUSB0")
                                             : QString()));
    if (parser.isSet(idle)) {
        out.idleGiven = true;
        // count accepts only 1 to 600, and value_or(0) turns any other text into 0, which means
        // refusal: "0", "601" and "15s" are refused.
        out.idleSeconds = IntegerText::count(parser.value(idle), 1, 600).value_or(0);
        if (!out.idleSeconds)
            return refuse(QStringLiteral("--idle przyjmuje liczbę sekund od 1 do 600, nie \"%1\".")
                              .arg(parser.value(idle)));
    }
    out.command = parser.isSet(read) ? Command::Read : parser.isSet(write) ? Command::Write : Command::Compare;
    const QCommandLineOption &given = parser.isSet(read) ? read : parser.isSet(write) ? write : compare;
    // Qt reads a path that starts with ':' as one of its resources; the shell meant a file here.
    const auto onDisk = [](const QString &path) { return path.startsWith(QLatin1Char(':')) ? "./" + path : path; };
    out.file = onDisk(parser.value(given));
    out.log = onDisk(parser.value(log));
    out.report = onDisk(parser.value(report));
    out.batch = parser.isSet(batch);
    // --batch is refused with --read, with --compare, and together with --report.
    if (out.batch && (out.command != Command::Write || parser.isSet(report)))
        return refuse(QStringLiteral("--batch należy do --write; protokoły trafiają wtedy do folderu Protokoły."));
    if (parser.isSet(count)) {
        // Any count from 1 to the largest int; without --batch even a valid count is refused.
        out.count = IntegerText::count(parser.value(count), 1, std::numeric_limits<int>::max()).value_or(0);
        if (!out.batch || !out.count)
            return refuse(QStringLiteral("--count należy do --batch i przyjmuje liczbę modułów od 1, nie \"%1\".")
                              .arg(parser.value(count)));
    }
    // A --report given an empty name is set but empty, and is refused.
    if (parser.isSet(report) && (out.command != Command::Write || out.report.isEmpty()))
        return refuse(QStringLiteral("--report należy do --write i potrzebuje nazwy pliku PDF."));
    // A command given an empty name, as in --read "", is refused here.
    if (out.file.isEmpty())
        return refuse(QStringLiteral("podaj nazwę pliku po --%1.").arg(given.names().constFirst()));
    if (parser.isSet(log) && out.log.isEmpty())
        return refuse(QStringLiteral("--log potrzebuje nazwy pliku."));
    return out;
}
