#include "LineLog.h"

#include "Frames.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Requests and answers that carry the access code, the PIN or the meter password.
bool isSecret(const QByteArray &code)
{
    return code == "S10" || code == "G10" || code == "S20" || code == "G20" || code == "S90" || code == "G90";
}
} // namespace

LineLog::~LineLog()
{
    if (m_file.isOpen())
        close(QStringLiteral("dziennik zamknięty przed końcem sesji"));
}

bool LineLog::open(const QString &path, const QString &port)
{
    m_file.close();
    m_file.setFileName(path);
    m_sent = {};
    m_received = {};
    m_pending.clear();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Private from its first byte: created so, never made so afterwards (a file the
    // program did not create, a shared one or a terminal, is not its to change).
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        fail();
        return false;
    }
    m_clock.start();
    m_file.write(QStringLiteral("Veskor %1, dziennik linii\nport: %2\nstart: %3\n")
                     .arg(QStringLiteral(VESKOR_VERSION), port,
                          QDateTime::currentDateTime().toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                              .toString(Qt::ISODateWithMs))
                     .toUtf8());
    errno = 0;
    if (!m_file.flush())
        fail(errno);
    return m_file.isOpen();
}

bool LineLog::isLog(const QByteArray &start)
{
    static const QRegularExpression heading(QStringLiteral("\\AVeskor [^\\r\\n,]+, dziennik linii\\r?\\n"));
    return heading.match(QString::fromUtf8(start)).hasMatch();
}

void LineLog::fail(int systemError)
{
    // A write cut short by the system leaves QFile without a reason of its own.
    const QString why = systemError ? QString::fromLocal8Bit(std::strerror(systemError)) : m_file.errorString();
    std::fprintf(stderr, "%s: nie można zapisać dziennika linii %s: %s\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(QDir::toNativeSeparators(m_file.fileName())),
                 qPrintable(why));
    std::fflush(stderr);
    m_file.close(); // what is left unwritten is dropped: nothing more is tried
}

bool LineLog::openInFolder(const QString &folder, const QString &port)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString name = sessionFileName(QDateTime::currentDateTimeUtc());
    const bool opened = open(folder + QLatin1Char('/') + name, port);
    keepNewest(folder, kKept, name);
    return opened;
}

QString LineLog::sessionFileName(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("'veskor-'yyyyMMdd-HHmmss-zzz'.log'"));
}

void LineLog::write(const char *direction, const QString &text)
{
    if (!m_file.isOpen())
        return;
    const QByteArray line = QStringLiteral("%1 %2 %3\n")
                                .arg(double(m_clock.nsecsElapsed()) / 1e6, 10, 'f', 1)
                                .arg(QLatin1String(direction), text)
                                .toUtf8();
    // Flushed at once: a log is for when things go wrong, it must survive them.
    errno = 0;
    if (m_file.write(line) != line.size() || !m_file.flush())
        fail(errno); // a full disk or a size limit: the session goes on without its log
}

void LineLog::sent(const QByteArray &frame)
{
    flushReceived();
    write("->", printable(m_sent.mask(frame) + m_sent.drain()));
}

void LineLog::received(const QByteArray &bytes)
{
    m_pending += m_received.mask(bytes);
    // An answer ends with ")" EOT; an acknowledgement is one byte.
    for (;;) {
        qsizetype end = m_pending.indexOf(QByteArray(")") + Frames::EOT);
        end = end < 0 ? -1 : end + 2;
        for (const char single : {Frames::ACK, char(0x15)}) {
            const qsizetype at = m_pending.indexOf(single);
            if (at >= 0 && (end < 0 || at + 1 < end))
                end = at + 1;
        }
        if (end < 0)
            return;
        write("<-", printable(m_pending.left(end)));
        m_pending.remove(0, end);
    }
}

void LineLog::flushReceived()
{
    m_pending += m_received.drain();
    if (!m_pending.isEmpty())
        write("<-", printable(m_pending));
    m_pending.clear();
}

void LineLog::note(const QString &text)
{
    flushReceived();
    write("--", text);
}

void LineLog::close(const QString &ending)
{
    if (!m_file.isOpen())
        return;
    note(QStringLiteral("koniec: %1").arg(ending));
    m_file.close();
}

QByteArray LineLog::Masker::mask(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 1);
    for (const char c : bytes) {
        if (state == 3) {
            const bool ends = held && c == Frames::EOT;
            if (held)
                out += ends ? held : '*';
            held = 0;
            if (ends) {
                state = 0;
                out += c;
            } else if (c == closer) {
                held = c;
            } else {
                out += '*'; // an EOT alone too: the engine reads on to the bracket
            }
            continue;
        }
        out += c;
        if (c == Frames::SOH) {
            state = 1;
            code.clear();
        } else if (state == 1) {
            if (c == Frames::STX)
                state = 2;
            else if (code.size() < 4) // longer is no code of ours
                code += c;
        } else if (state == 2) {
            state = ((c == '(' || c == '[') && isSecret(code)) ? 3 : 0;
            closer = c == '(' ? ')' : ']';
        }
    }
    return out;
}

QByteArray LineLog::Masker::drain()
{
    // Written out before its EOT could say whether it ended the frame: the secret goes
    // on until a bracket and EOT come, hiding more rather than less.
    if (!held)
        return {};
    held = 0;
    return "*";
}

QString LineLog::printable(const QByteArray &bytes)
{
    QString out;
    for (const char c : bytes) {
        switch (c) {
        case Frames::SOH:
            out += QLatin1String("<SOH>");
            break;
        case Frames::STX:
            out += QLatin1String("<STX>");
            break;
        case Frames::EOT:
            out += QLatin1String("<EOT>");
            break;
        case Frames::ACK:
            out += QLatin1String("<ACK>");
            break;
        default:
            if (c >= 0x20 && c < 0x7F)
                out += QLatin1Char(c);
            else
                out += QStringLiteral("<%1>").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

void LineLog::keepNewest(const QString &folder, int keep, const QString &current)
{
    QDir dir(folder);
    static const QRegularExpression own(QStringLiteral("^veskor-\\d{8}-\\d{6}-\\d{3}\\.log$"));
    QFileInfoList logs;
    for (const QFileInfo &log : dir.entryInfoList({QStringLiteral("veskor-*.log")}, QDir::Files)) {
        if (own.match(log.fileName()).hasMatch() && log.fileName() != current)
            logs << log;
    }
    // Newest first by when they were written, not by name: a name tells the clock of
    // its session, and a clock once ahead would make every new log the oldest.
    // A log written while the clock was ahead dates from the future: it counts as the
    // oldest, or it would outlive every log written since the clock was put right.
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(60);
    const auto when = [&now](const QFileInfo &log) {
        const QDateTime t = log.lastModified().toUTC();
        return t > now ? QDateTime::fromSecsSinceEpoch(0, Qt::UTC) : t;
    };
    std::sort(logs.begin(), logs.end(), [&when](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = when(a), tb = when(b);
        return ta != tb ? ta > tb : a.fileName() > b.fileName();
    });
    for (qsizetype i = qMax(0, current.isEmpty() ? keep : keep - 1); i < logs.size(); ++i)
        dir.remove(logs.at(i).fileName());
}
