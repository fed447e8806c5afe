// veskor-cli's command line from any argument vector (the input's NUL-separated
// words, some from a vocabulary): either refused with a reason and no command, or exactly one command on
// exactly the port typed. An independent reading of the words, as a shell would
// hand them over, says what was typed: the port's number printed back is the one
// typed, the FILE is the command's, no option was typed twice, --list-ports
// alone, and a log or a protocol is none of the settings file, the journal, the
// FILE and each other, however spelled.
#include "CliArguments.h"
#include "FuzzCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
struct Typed {
    QStringList ports, commands, files, names;
    bool odd = false; // an unknown option, a stray word or a missing value
};

// A path as one file, by its spelling alone: "./a", "b/../a" and an absolute "a" are one.
QString spelled(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

Typed readTyped(const QStringList &words)
{
    static const QStringList valued{"port", "read", "write", "compare", "log", "report", "idle", "count"};
    static const QStringList flags{"h", "help", "v", "version", "list-ports", "batch"};
    Typed t;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &w = words[i];
        if (w == QLatin1String("--")) {
            t.odd = t.odd || i + 1 < words.size();
            break;
        }
        if (!w.startsWith(QLatin1Char('-')) || w == QLatin1String("-")) {
            t.odd = true;
            continue;
        }
        const QString option = w.mid(w.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? option : option.left(eq);
        t.names << name;
        if (!valued.contains(name)) {
            t.odd = t.odd || !flags.contains(name) || eq >= 0;
            continue;
        }
        QString value;
        if (eq >= 0) {
            value = option.mid(eq + 1);
        } else if (i + 1 < words.size()) {
            value = words[++i];
        } else {
            t.odd = true;
            continue;
        }
        if (name == QLatin1String("port"))
            t.ports << value;
        else if (name == QLatin1String("read") || name == QLatin1String("write") || name == QLatin1String("compare")) {
            t.commands << name;
            t.files << value;
        }
    }
    return t;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "veskor-cli";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // the parser asks for the program's name
    // A word that starts with a byte from 0x01 to the vocabulary's size starts with
    // that word of the vocabulary instead: short inputs then reach whole command lines.
    static const char *const vocabulary[] = {
        "",          "--port",       "--read", "--write", "--compare", "--list-ports", "--log",       "--report",
        "--batch",   "--count",      "--idle", "COM ",    "COM",       "com",          "/dev/ttyUSB", "--port=COM ",
        "QOVMS.ini", "dziennik.csv", "./"};
    constexpr int kWords = int(sizeof vocabulary / sizeof *vocabulary);
    QStringList words{QStringLiteral("veskor-cli")};
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.isEmpty())
        for (QByteArray word : bytes.split('\0')) {
            if (!word.isEmpty() && word[0] >= 0x01 && word[0] < kWords)
                word = vocabulary[int(word[0])] + word.mid(1);
            words << QString::fromUtf8(word);
        }

    // The settings file and the journal as main() finds them, in the folder the run started in.
    const QString settings = QStringLiteral("QOVMS.ini");
    const QString journal = QStringLiteral("dziennik.csv");
    CliArguments a = CliArguments::parse(words);
    a.checkFiles({settings}, journal, QStringLiteral("dziennik-oczekujace.csv"));
    fuzzCheck(a.error.isEmpty() != (a.command == CliArguments::Command::None), "refused exactly when no command");
    using C = CliArguments::Command;
    Typed t = readTyped(words);
    if (a.command == C::ListPorts)
        fuzzCheck(!t.odd && t.names == QStringList{QStringLiteral("list-ports")}, "--list-ports only alone");
    if (a.command != C::Read && a.command != C::Write && a.command != C::Compare)
        return 0;
    fuzzCheck(!t.odd && t.ports.size() == 1 && t.commands.size() == 1, "a command only from one port and one command");
    fuzzCheck(t.names.removeDuplicates() == 0, "no option typed twice");
    const QString waiting = QStringLiteral("dziennik-oczekujace.csv");
    if (a.command == C::Read)
        for (const QString &own : {settings, journal, waiting})
            fuzzCheck(spelled(a.file) != spelled(own), "a read writes over neither the settings nor the journal");
    QStringList written{a.file, settings, journal, waiting};
    for (const QString &output : {a.log, a.report}) {
        if (output.isEmpty())
            continue;
        for (const QString &other : written)
            fuzzCheck(spelled(output) != spelled(other), "a log or a protocol writes over no other file");
        written << output;
    }
    const QString typedFile = t.files.constFirst();
    fuzzCheck(a.file == (typedFile.startsWith(QLatin1Char(':')) ? "./" + typedFile : typedFile) && !a.file.isEmpty(),
              "the command's FILE as typed, a file on disk even when it starts with ':'");
    const QString typed = t.ports.constFirst();
    if (a.port == 0) {
        fuzzCheck(a.portDevice == typed && typed.startsWith(QLatin1Char('/')), "a device path as typed");
        return 0;
    }
    fuzzCheck(a.portDevice.isEmpty(), "a number or a device, not both");
    // "COM 9" or "COM9", any case: the number printed back is the one typed.
    static const QRegularExpression com(QStringLiteral("\\A[Cc][Oo][Mm] ?([0-9]+)\\z"));
    const QRegularExpressionMatch m = com.match(typed);
    fuzzCheck(m.hasMatch() && m.captured(1) == QString::number(a.port), "the port's number is the one typed");
    fuzzCheck(a.portEntry() == QStringLiteral("COM %1").arg(a.port), "the port list's entry of that number");
    return 0;
}
