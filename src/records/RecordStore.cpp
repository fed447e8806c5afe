/*
 * Keeps the laptop's SQLite copy of each session record and hands out those not yet sent. open()
 * runs from every public call, makes the file, its table and its indexes, and sets m_open only on
 * success. add() inserts a row. waiting() and history() read through select() and fromRow().
 * markSent() sets the sent flag in one transaction. Every failure goes through fail(), which keeps
 * a Polish message with the store's path for errorString().
 */
#include "RecordStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

namespace {
const char kColumns[] = "id, started, program, computer, os_user, technician, port, serial, module, operation, file, "
                        "fingerprint, result, detail, seconds, protocol_name, protocol";

} // namespace

RecordStore::Record RecordStore::fromRow(const QSqlQuery &q)
{
    RecordStore::Record r;
    r.id = q.value(0).toString();
    // Parses the started text as timeText() writes it; an unparsable text gives an invalid
    // QDateTime.
    r.entry.start = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
    r.entry.program = q.value(2).toString();
    r.computer = q.value(3).toString();
    r.osUser = q.value(4).toString();
    r.technician = q.value(5).toString();
    r.entry.port = q.value(6).toString();
    r.entry.serial = q.value(7).toString();
    r.entry.module = q.value(8).toString();
    r.entry.operation = q.value(9).toString();
    r.entry.file = q.value(10).toString();
    r.entry.fingerprint = q.value(11).toString();
    r.entry.result = q.value(12).toString();
    r.entry.detail = q.value(13).toString();
    r.entry.seconds = q.value(14).toDouble();
    // Column 15 is protocol_name, kept in entry.protocol; column 16 is the PDF's bytes. The
    // central history selects NULL for both, which gives an empty name and no bytes.
    r.entry.protocol = q.value(15).toString();
    r.protocol = q.value(16).toByteArray();
    return r;
}

QString RecordStore::timeText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    // Pinned to the local offset of that moment, so the text carries an explicit offset. For
    // example, 07:26Z on a UTC+1 machine is written as 08:26 with +01:00.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString RecordStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Veskor/veskor.db");
}

RecordStore::RecordStore(QString path)
    : m_path(std::move(path)), m_connection(QStringLiteral("veskor-store-") + QUuid::createUuid().toString())
{
}

RecordStore::~RecordStore()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

RecordStore::Record RecordStore::recordOf(const Journal::Entry &entry, const QString &technician,
                                          const QByteArray &protocol)
{
    // The values follow Record's field order: id, entry, computer, osUser, technician, protocol.
    // The UUID is written without braces.
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), entry, QSysInfo::machineHostName(), Journal::userName(),
            technician, protocol};
}

bool RecordStore::fail(const QString &what, const QString &why)
{
    m_error = QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(m_path), why);
    return false;
}

bool RecordStore::open()
{
    // m_open is set only after every statement below has succeeded, so a failed open is tried
    // again by the next call.
    if (m_open)
        return true;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("Nie można otworzyć magazynu sesji"),
                    QStringLiteral("brak sterownika SQLite biblioteki Qt (libqt6sql6-sqlite)"));
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The user's own: it holds the protocols, with the customers' phone numbers. SQLite
    // gives its journal files the database file's mode.
    if (!QFileInfo::exists(m_path)) {
        // Made empty with owner-only permissions before SQLite first opens it; SQLite takes an
        // empty file as a new database.
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // The named connection is reused after a failed open, so a retry does not add a second
    // connection under the same name.
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // Several programs at once: each waits its turn rather than failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        return fail(QStringLiteral("Nie można otworzyć magazynu sesji"), db.lastError().text());
    QSqlQuery q(db);
    // WAL lets readers and one writer work at once; FULL makes a commit survive a pulled plug.
    for (const char *statement :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
          "CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, started TEXT NOT NULL, program TEXT NOT NULL, "
          "computer TEXT NOT NULL, os_user TEXT NOT NULL, technician TEXT NOT NULL, port TEXT NOT NULL, serial TEXT "
          "NOT NULL, module TEXT NOT NULL, operation TEXT NOT NULL, file TEXT NOT NULL, fingerprint TEXT NOT NULL, "
          "result TEXT NOT NULL, detail TEXT NOT NULL, seconds REAL NOT NULL, protocol_name TEXT NOT NULL, protocol "
          "BLOB, sent INTEGER NOT NULL DEFAULT 0)",
          "CREATE INDEX IF NOT EXISTS sessions_waiting ON sessions (sent)",
          "CREATE INDEX IF NOT EXISTS sessions_serial ON sessions (serial)"}) {
        if (!q.exec(QString::fromLatin1(statement))) {
            const QString why = q.lastError().text();
            db.close();
            return fail(QStringLiteral("Nie można przygotować magazynu sesji"), why);
        }
    }
    m_open = true;
    return true;
}

bool RecordStore::add(const Record &r)
{
    if (!open())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // The seventeen placeholders are bound by position in kColumns' order, so the column list and
    // the values below must change together.
    q.prepare(QStringLiteral("INSERT INTO sessions (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                  .arg(QLatin1String(kColumns)));
    const Journal::Entry &e = r.entry;
    // Text columns hold "" rather than NULL: the central table takes no NULL there.
    const auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    // A record with no protocol binds a null QByteArray, so the column holds NULL rather than an
    // empty blob.
    for (const QVariant &v :
         {QVariant(r.id), QVariant(timeText(e.start)), QVariant(text(e.program)),
          QVariant(text(r.computer)), QVariant(text(r.osUser)), QVariant(text(r.technician)), QVariant(text(e.port)),
          QVariant(text(e.serial)), QVariant(text(e.module)), QVariant(text(e.operation)), QVariant(text(e.file)),
          QVariant(text(e.fingerprint)), QVariant(text(e.result)), QVariant(text(e.detail)), QVariant(e.seconds),
          QVariant(text(e.protocol)), r.protocol.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.protocol)})
        q.addBindValue(v);
    if (!q.exec())
        return fail(QStringLiteral("Nie można zapisać sesji w magazynie"), q.lastError().text());
    // Cleared on success, so errorString() is empty after a true add().
    m_error.clear();
    return true;
}

QList<RecordStore::Record> RecordStore::select(const char *rest, const QVariant &value)
{
    QList<Record> out;
    if (!open())
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT %1 FROM sessions %2").arg(QLatin1String(kColumns), QLatin1String(rest)));
    // Each caller's rest holds exactly one placeholder, which takes value.
    q.addBindValue(value);
    if (!q.exec()) {
        fail(QStringLiteral("Nie można odczytać magazynu sesji"), q.lastError().text());
        return out;
    }
    while (q.next())
        out << fromRow(q);
    return out;
}

QList<RecordStore::Record> RecordStore::waiting(int limit)
{
    // rowid grows with each insert while no row is deleted, so this is the order in which the
    // records were added.
    return select("WHERE sent = 0 ORDER BY rowid LIMIT ?", limit);
}

int RecordStore::waitingCount()
{
    if (!open())
        return -1;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // A failed query and a missing row both give -1, the value that Sent.waiting reports as
    // unknown.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE sent = 0")) || !q.next()) {
        fail(QStringLiteral("Nie można odczytać magazynu sesji"), q.lastError().text());
        return -1;
    }
    return q.value(0).toInt();
}

bool RecordStore::markSent(const QStringList &ids)
{
    if (!open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    // One transaction: either every id is marked or, on any failure, none is, and the caller sees
    // false. An id that is not in the table updates nothing and is no error.
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE sessions SET sent = 1 WHERE id = ?"));
    for (const QString &id : ids) {
        q.addBindValue(id);
        if (!q.exec()) {
            db.rollback();
            return fail(QStringLiteral("Nie można zapisać w magazynie sesji"), q.lastError().text());
        }
    }
    if (!db.commit())
        return fail(QStringLiteral("Nie można zapisać w magazynie sesji"), db.lastError().text());
    return true;
}

QList<RecordStore::Record> RecordStore::history(const QString &serial)
{
    // Newest first by insertion order, while the central history orders by started.
    return select("WHERE serial = ? ORDER BY rowid DESC", serial);
}
