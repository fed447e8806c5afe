#include "Journal.h"

#include "FileLock.h"
#include "ProfileFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>

#include <optional>

namespace {
// Long enough for a share that answers slowly, short enough for a technician to wait.
constexpr int kLockWaitMs = 10000;
const QByteArray kMark = "\xef\xbb\xbf";

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool samePath(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// A cell as a spreadsheet should take it: text, whatever it begins with, and no
// raw control character but the line breaks and TAB that quoting carries.
QString cellText(const QString &field)
{
    QString out;
    // "=", "+", "-", "@" start a formula, and a spreadsheet skips a TAB or CR before one.
    if (!field.isEmpty() && QStringView(u"=+-@\t\r").contains(field.front()))
        out += QLatin1Char('\'');
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') || (u >= 0x7f && u <= 0x9f))
            out += QStringLiteral("<%1>").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Appends rows at the end of a file held locked: an empty one gets the mark and
// the header first, a last line without its end gets one. On failure the file is
// cut back to what it was and the system's reason returned.
QString appendAtEnd(QFile &file, const QByteArray &rows)
{
    const qint64 before = file.size();
    QByteArray bytes;
    if (before == 0) {
        bytes = kMark + Journal::csvRow(Journal::header());
    } else if (file.isReadable() && file.seek(before - 1)) { // a write-only journal: its end taken as it is
        const QByteArray last = file.read(1);
        if (last == "\r")
            bytes = "\n";
        else if (last != "\n") // edited by hand: the row goes on a line of its own
            bytes = "\r\n";
    }
    bytes += rows;
    // One write: a reader never sees half a row of ours.
    if (file.seek(before) && file.write(bytes) == bytes.size() && file.flush())
        return {};
    QString why = file.errorString();
    file.resize(before);
    return why;
}

// The rows of the waiting file, without the mark and header that let a spreadsheet open it.
QByteArray waitingRows(const QByteArray &bytes)
{
    const QByteArray head = kMark + Journal::csvRow(Journal::header());
    QByteArray rows = bytes.startsWith(head) ? bytes.mid(head.size()) : bytes;
    if (!rows.isEmpty() && !rows.endsWith('\n'))
        rows += "\r\n";
    return rows;
}
} // namespace

Journal::Journal(QString path, QString waitingPath)
    : m_path(std::move(path)), m_waitingPath(waitingPath.isEmpty() ? defaultWaitingPath(m_path) : std::move(waitingPath))
{
}

QString Journal::pathFor(const QString &settingsFile)
{
    ProfileFile ini(settingsFile);
    if (ini.load()) {
        const QString named = ini.readString(QStringLiteral("MAIN"), QStringLiteral("Journal"));
        if (!named.isEmpty())
            return QDir::fromNativeSeparators(named);
    }
    // The window's data folder, whichever program asks (veskor-cli has a name of its own).
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Veskor/dziennik.csv");
}

QString Journal::defaultWaitingPath(const QString &journal)
{
    const QByteArray key = QDir::cleanPath(QFileInfo(journal).absoluteFilePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(8);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Veskor/dziennik-oczekujace-%1.csv").arg(QString::fromLatin1(hash));
}

QString Journal::resultWord(Result result)
{
    switch (result) {
    case Result::Success:
        return QStringLiteral("powodzenie");
    case Result::Mismatch:
        return QStringLiteral("niezgodność");
    case Result::Interrupted:
        return QStringLiteral("przerwanie");
    case Result::LineLost:
        return QStringLiteral("utrata łącza");
    case Result::ModuleSilent:
        return QStringLiteral("brak odpowiedzi");
    case Result::ModuleRefused:
        return QStringLiteral("moduł odrzucony");
    case Result::FileRefused:
        return QStringLiteral("plik odrzucony");
    case Result::PortUnavailable:
        return QStringLiteral("port niedostępny");
    case Result::OtherModule:
        return QStringLiteral("inny moduł");
    }
    return {};
}

QString Journal::userName()
{
    QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return user.isEmpty() ? QDir::home().dirName() : user;
}

QStringList Journal::header()
{
    // New columns go at the end: rows of an older journal keep their places under its header.
    return {QStringLiteral("Data i czas"), QStringLiteral("Program"), QStringLiteral("Komputer"),
            QStringLiteral("Użytkownik"),  QStringLiteral("Port"),    QStringLiteral("Numer seryjny"),
            QStringLiteral("Moduł"),       QStringLiteral("Operacja"), QStringLiteral("Plik"),
            QStringLiteral("Odcisk konfiguracji"), QStringLiteral("Wynik"), QStringLiteral("Czas [s]"),
            QStringLiteral("Szczegóły"),   QStringLiteral("Protokół")};
}

QString Journal::timeText(const QDateTime &time)
{
    // With its offset, so rows from another time zone or across the clock change sort right.
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QStringList Journal::Entry::fields() const
{
    return {timeText(start), program,     QSysInfo::machineHostName(), userName(), port, serial, module, operation,
            file,            fingerprint, result, QLocale(QLocale::Polish).toString(seconds, 'f', 1), detail, protocol};
}

QByteArray Journal::csvRow(const QStringList &fields)
{
    QStringList out;
    for (const QString &field : fields) {
        const QString f = cellText(field);
        if (f.contains(QLatin1Char(';')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) ||
            f.contains(QLatin1Char('\r')))
            out << QLatin1Char('"') + QString(f).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        else
            out << f;
    }
    return out.join(QLatin1Char(';')).toUtf8() + "\r\n";
}

bool Journal::append(const Entry &entry)
{
    m_unsaved << csvRow(entry.fields());
    const QString why = appendToJournal();
    if (why.isEmpty()) {
        m_error.clear();
        return true;
    }
    m_error = keepWaiting() ? QStringLiteral("%1 (wiersze czekają w %2)").arg(why, native(m_waitingPath))
                            : QStringLiteral("%1 (wiersze czekają w pamięci programu)").arg(why);
    return false;
}

QString Journal::appendToJournal()
{
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 nie jest zwykłym plikiem").arg(native(m_path));
    // The default folder is the program's to make; a named one that is not there is a
    // share that is away: a folder made in its place would hide the rows from it.
    if (samePath(m_path, pathFor(QString())))
        QDir().mkpath(info.absolutePath());
    else if (!info.absoluteDir().exists())
        return QStringLiteral("folder %1 nie istnieje").arg(native(info.absolutePath()));
    QFile journal(m_path);
    // Appended only: an auditor's append-only or write-only journal takes rows too.
    if (!journal.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered) &&
        !journal.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return journal.errorString();
    const FileLock lock(journal, kLockWaitMs);
    if (lock.state() == FileLock::State::Busy)
        return QStringLiteral("dziennik jest zajęty przez inny program dłużej niż %1 s").arg(kLockWaitMs / 1000);
    // Rows waiting from earlier runs go first; their file stays locked until they are in.
    QFile waiting(m_waitingPath);
    std::optional<FileLock> waitingLock;
    QByteArray rows;
    if (!samePath(m_waitingPath, m_path) && QFileInfo(m_waitingPath).isFile() &&
        waiting.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        waitingLock.emplace(waiting, kLockWaitMs);
        if (waitingLock->state() != FileLock::State::Busy)
            rows = waitingRows(waiting.readAll());
    }
    for (const QByteArray &row : m_unsaved)
        rows += row;
    if (QString why = appendAtEnd(journal, rows); !why.isEmpty())
        return why;
    m_unsaved.clear();
    // Emptied, never removed: another program may be waiting for its lock to add a row.
    if (waitingLock && waitingLock->state() != FileLock::State::Busy)
        waiting.resize(0);
    return {};
}

bool Journal::keepWaiting()
{
    if (samePath(m_waitingPath, m_path))
        return false;
    QDir().mkpath(QFileInfo(m_waitingPath).absolutePath());
    QFile waiting(m_waitingPath);
    if (!waiting.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    const FileLock lock(waiting, kLockWaitMs);
    if (lock.state() == FileLock::State::Busy)
        return false;
    QByteArray rows;
    for (const QByteArray &row : m_unsaved)
        rows += row;
    if (!appendAtEnd(waiting, rows).isEmpty())
        return false;
    m_unsaved.clear();
    return true;
}
