#include "CentralDatabase.h"

#include "ProfileFile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
constexpr int kBatch = 100; // records a transaction

const char kInsert[] =
    "INSERT INTO veskor_sessions (id, started, program, computer, os_user, technician, port, serial, module, "
    "operation, file, fingerprint, result, detail, seconds, protocol) SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM veskor_sessions WHERE id = ?)";

void bind(QSqlQuery &q, const RecordStore::Record &r, bool withProtocol)
{
    const Journal::Entry &e = r.entry;
    for (const QVariant &v :
         {QVariant(r.id), QVariant(RecordStore::timeText(e.start)), QVariant(e.program), QVariant(r.computer),
          QVariant(r.osUser), QVariant(r.technician), QVariant(e.port), QVariant(e.serial), QVariant(e.module),
          QVariant(e.operation), QVariant(e.file), QVariant(e.fingerprint), QVariant(e.result), QVariant(e.detail),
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
    ProfileFile ini(settingsFile);
    return !ini.load() || ini.readBool(QStringLiteral("MAIN"), QStringLiteral("CentralProtocols"), true);
}

QString CentralDatabase::withoutSecret(const QString &text, const QString &connectionString)
{
    QString out = text;
    QStringList secrets = passwords(connectionString);
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // A long password wherever it stands; a short one only as a word of its own, so that
    // "y" does not turn every "y" of a message into stars.
    for (const QString &secret : std::as_const(secrets)) {
        if (secret.size() >= 6)
            out.replace(secret, QStringLiteral("***"));
        else
            out.replace(QRegularExpression(QStringLiteral("(?<![\\w])%1(?![\\w])").arg(QRegularExpression::escape(secret)),
                                           QRegularExpression::UseUnicodePropertiesOption),
                        QStringLiteral("***"));
    }
    return out;
}

QString CentralDatabase::said(const QString &what, const QString &why)
{
    m_error = withoutSecret(QStringLiteral("%1: %2").arg(what, why.trimmed()), m_connectionString);
    return m_error;
}

bool CentralDatabase::open()
{
    if (QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen())
        return true;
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

CentralDatabase::Sent CentralDatabase::sendWaiting(RecordStore &store, int timeLimitMs, int lockWaitMs)
{
    Sent result;
    const QDeadlineTimer deadline(timeLimitMs);
    // One sender a store: another program's send is left to finish its work.
    QLockFile sending(store.path() + QStringLiteral(".wysylanie"));
    sending.setStaleLockTime(0); // held as long as the holder lives, however long a send takes
    if (!sending.tryLock(lockWaitMs)) {
        result.waiting = store.waitingCount();
        result.reached = true;
        result.error = QStringLiteral("inny program wysyła teraz sesje do bazy centralnej");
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
    q.prepare(QStringLiteral("SELECT started, technician, computer, operation, file, fingerprint, result, program, "
                             "port, module, detail, seconds, os_user FROM veskor_sessions WHERE serial = ? ORDER BY "
                             "started DESC"));
    q.addBindValue(serial);
    if (!q.exec()) {
        said(QStringLiteral("Nie można odczytać bazy centralnej"), q.lastError().text());
        return false;
    }
    while (q.next()) {
        RecordStore::Record r;
        r.entry.start = q.value(0).toDateTime().toLocalTime();
        r.technician = q.value(1).toString();
        r.computer = q.value(2).toString();
        r.entry.operation = q.value(3).toString();
        r.entry.file = q.value(4).toString();
        r.entry.fingerprint = q.value(5).toString();
        r.entry.result = q.value(6).toString();
        r.entry.program = q.value(7).toString();
        r.entry.port = q.value(8).toString();
        r.entry.module = q.value(9).toString();
        r.entry.detail = q.value(10).toString();
        r.entry.seconds = q.value(11).toDouble();
        r.osUser = q.value(12).toString();
        r.entry.serial = serial;
        out->append(r);
    }
    return true;
}
