#include "CentralDatabase.h"

#include "ProfileFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
constexpr int kBatch = 100; // records a transaction

const char kInsert[] =
    "INSERT INTO veskor_sessions (id, started, program, computer, os_user, technician, port, serial, module, "
    "operation, file, fingerprint, result, detail, seconds, protocol) SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM veskor_sessions WHERE id = ?)";

// A control character (a module's serial number may hold a NUL, which a driver cuts
// the text at) goes as its code, as the journal writes it; line breaks and TABs stay.
QString printable(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || (u >= 0x7f && u <= 0x9f))
            out += QStringLiteral("<%1>").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out.isNull() ? QStringLiteral("") : out; // empty, never NULL: the columns take no NULL
}

void bind(QSqlQuery &q, const RecordStore::Record &r, bool withProtocol)
{
    const Journal::Entry &e = r.entry;
    const auto t = [](const QString &text) { return QVariant(printable(text)); };
    for (const QVariant &v :
         {QVariant(r.id), QVariant(RecordStore::timeText(e.start)), t(e.program), t(r.computer), t(r.osUser),
          t(r.technician), t(e.port), t(e.serial), t(e.module), t(e.operation), t(e.file), t(e.fingerprint),
          t(e.result), t(e.detail),
          QVariant(qRound(e.seconds * 10) / 10.0),
          r.protocol.isEmpty() || !withProtocol ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.protocol),
          QVariant(r.id)})
        q.addBindValue(v);
}

// Values of the connection string's password keys ("PWD=x", "Password={a;b}").
QStringList passwords(const QString &connectionString)
{
    QStringList out;
    static const QRegularExpression key(QStringLiteral("(?:^|;)\\s*(?:PWD|Password)\\s*=\\s*(\\{(?:[^}]|\\}\\})*\\}|[^;]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch &m : key.globalMatch(connectionString)) {
        QString value = m.captured(1).trimmed();
        if (!value.isEmpty())
            out << value;
        if (value.startsWith(QLatin1Char('{')) && value.size() > 2)
            out << value.mid(1, value.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
    }
    return out;
}
// "2026-12-13 08:26:20.292+00" (PostgreSQL's text of a timestamptz) as the moment it names.
QDateTime instant(QString text)
{
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    static const QRegularExpression shortOffset(QStringLiteral("([+-]\\d\\d)$"));
    text.replace(shortOffset, QStringLiteral("\\1:00"));
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    return t.isValid() ? t.toLocalTime() : QDateTime();
}
} // namespace

CentralDatabase::CentralDatabase(QString connectionString)
    : m_connectionString(std::move(connectionString)),
      m_connection(QStringLiteral("veskor-central-") + QUuid::createUuid().toString())
{
}

CentralDatabase::~CentralDatabase()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString CentralDatabase::connectionStringFor(const QString &settingsFile)
{
    ProfileFile ini(settingsFile);
    return ini.load() ? ini.readString(QStringLiteral("MAIN"), QStringLiteral("CentralDatabase")).trimmed() : QString();
}

bool CentralDatabase::sendsProtocols(const QString &settingsFile)
{
    // 1 or 0 only: anything else keeps the protocols on the laptop, the safer reading for a
    // setting that exists to keep them out (protocolsSettingProblem() says so).
    ProfileFile ini(settingsFile);
    const QString value = ini.load() ? ini.readString(QStringLiteral("MAIN"), QStringLiteral("CentralProtocols"))
                                     : QString();
    return value.isEmpty() || value == QLatin1String("1");
}

QString CentralDatabase::protocolsSettingProblem(const QString &settingsFile)
{
    ProfileFile ini(settingsFile);
    const QString value = ini.load() ? ini.readString(QStringLiteral("MAIN"), QStringLiteral("CentralProtocols"))
                                     : QString();
    if (value.isEmpty() || value == QLatin1String("0") || value == QLatin1String("1"))
        return {};
    return QStringLiteral("Wartość CentralProtocols=%1 w pliku %2 jest nieprawidłowa (0 albo 1); protokoły nie są "
                          "wysyłane do bazy centralnej.")
        .arg(value, QDir::toNativeSeparators(settingsFile));
}

QString CentralDatabase::withoutSecret(const QString &text, const QString &connectionString)
{
    QString out = text;
    QStringList secrets = passwords(connectionString);
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // As a word of its own only: stars inside other words ("e***pired") would give it away.
    for (const QString &secret : std::as_const(secrets))
        out.replace(QRegularExpression(QStringLiteral("(?<![\\w])%1(?![\\w])").arg(QRegularExpression::escape(secret)),
                                       QRegularExpression::UseUnicodePropertiesOption),
                    QStringLiteral("***"));
    return out;
}

QString CentralDatabase::said(const QString &what, const QString &why)
{
    m_error = withoutSecret(QStringLiteral("%1: %2").arg(what, why.trimmed()), m_connectionString);
    return m_error;
}

bool CentralDatabase::open()
{
    m_error.clear();
    // Opened anew for each send or question: a connection the server dropped (a restart,
    // a network away meanwhile) still says it is open.
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::database(m_connection, false).close();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        said(QStringLiteral("Nie można połączyć się z bazą centralną"),
             QStringLiteral("brak sterownika ODBC biblioteki Qt (libqt6sql6-odbc)"));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                            : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection);
    db.setDatabaseName(m_connectionString);
    // A laptop out of reach of the network must not hold the technician for long.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=5"));
    if (!db.open()) {
        said(QStringLiteral("Nie można połączyć się z bazą centralną"), db.lastError().text());
        return false;
    }
    return true;
}

void CentralDatabase::endNow(int status)
{
    std::fflush(nullptr);
#ifdef Q_OS_WIN
    // ExitProcess (and so _Exit) still runs every library's detach code, which under
    // a driver call cut off by the exit can wait for ever on a lock it held.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
    std::_Exit(status);
}

CentralDatabase::Sent CentralDatabase::sendWaiting(RecordStore &store, int timeLimitMs, int lockWaitMs)
{
    Sent result;
    const QDeadlineTimer deadline(timeLimitMs);
    m_error.clear();
    if (!store.prepare()) { // what waits cannot be read: nothing to send, and said why
        result.waiting = -1;
        result.error = store.errorString();
        return result;
    }
    // One sender a store: another program's send is left to finish its work.
    QLockFile sending(store.path() + QStringLiteral(".wysylanie"));
    sending.setStaleLockTime(0); // held as long as the holder lives, however long a send takes
    if (!sending.tryLock(lockWaitMs)) {
        result.waiting = store.waitingCount();
        result.reached = sending.error() == QLockFile::LockFailedError;
        result.error = result.reached ? QStringLiteral("inny program wysyła teraz sesje do bazy centralnej")
                                      : QStringLiteral("nie można założyć blokady wysyłania %1").arg(sending.fileName());
        return result;
    }
    if (!open()) {
        result.waiting = store.waitingCount();
        result.error = m_error;
        return result;
    }
    result.reached = true;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    while (!deadline.hasExpired()) {
        const QList<RecordStore::Record> batch = store.waiting(kBatch);
        if (batch.isEmpty()) {
            if (!store.errorString().isEmpty() && store.waitingCount() != 0)
                result.error = store.errorString();
            break;
        }
        QStringList ids;
        int inserted = 0;
        bool whole = db.transaction();
        QSqlQuery q(db);
        q.prepare(QString::fromLatin1(kInsert));
        for (const RecordStore::Record &r : batch) {
            bind(q, r, m_sendsProtocols);
            if (!whole || !q.exec()) {
                whole = false;
                break;
            }
            inserted += q.numRowsAffected() > 0;
            ids << r.id;
        }
        if (whole && db.commit()) {
            result.sent += inserted;
        } else {
            // One record at a time, each committed alone: a record another sender
            // stored meanwhile is there already, which is what was wanted.
            db.rollback();
            ids.clear();
            for (const RecordStore::Record &r : batch) {
                QSqlQuery one(db);
                one.prepare(QString::fromLatin1(kInsert));
                bind(one, r, m_sendsProtocols);
                if (one.exec()) {
                    result.sent += one.numRowsAffected() > 0;
                    ids << r.id;
                    continue;
                }
                const QString why = one.lastError().text();
                QSqlQuery held(db);
                held.prepare(QStringLiteral("SELECT COUNT(*) FROM veskor_sessions WHERE id = ?"));
                held.addBindValue(r.id);
                if (held.exec() && held.next() && held.value(0).toInt() == 1) {
                    ids << r.id;
                    continue;
                }
                said(QStringLiteral("Baza centralna nie przyjęła sesji %1").arg(r.id), why);
                break;
            }
        }
        // Marked only once the database has them: a crash before this sends them again, harmlessly.
        if (!ids.isEmpty() && !store.markSent(ids))
            m_error = store.errorString();
        if (!m_error.isEmpty() || ids.size() < batch.size()) {
            result.error = m_error;
            break;
        }
    }
    result.waiting = store.waitingCount();
    return result;
}

bool CentralDatabase::history(const QString &serial, QList<RecordStore::Record> *out)
{
    if (!open())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // The moment as text with its offset: a driver hands a timestamp with a zone over without it.
    q.prepare(QStringLiteral("SELECT id, CAST(started AS VARCHAR(40)), program, computer, os_user, technician, port, "
                             "serial, module, operation, file, fingerprint, result, detail, seconds, NULL, NULL "
                             "FROM veskor_sessions WHERE serial = ? ORDER BY started DESC"));
    q.addBindValue(serial);
    if (!q.exec()) {
        said(QStringLiteral("Nie można odczytać bazy centralnej"), q.lastError().text());
        return false;
    }
    while (q.next()) {
        RecordStore::Record r = RecordStore::fromRow(q);
        r.entry.start = instant(q.value(1).toString());
        out->append(r);
    }
    return true;
}
