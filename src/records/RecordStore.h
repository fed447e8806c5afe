#pragma once

#include "Journal.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QSqlQuery;

// Every session either program records, kept on the laptop in SQLite (veskor.db in
// the user's own data folder, never on a share: SQLite's locking is not safe there)
// until the utility's central database has it. A record is committed before its
// session is reported finished, so a crash or a pulled plug after that loses
// nothing; the window and several veskor-cli runs may write at once (WAL, a busy
// timeout). No secret goes in, as none goes into the journal.
class RecordStore {
public:
    struct Record {
        QString id; // a random UUID, the central table's primary key
        Journal::Entry entry;
        QString computer, osUser, technician;
        QByteArray protocol; // the PDF of a verified write, else empty
    };

    // The user's own data folder, whatever the journal's folder is.
    static QString defaultPath();

    explicit RecordStore(QString path = defaultPath());
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    // Opens (and makes) the store now rather than at the first record: its driver is
    // loaded before the port is, as Wine's loader wants it in a program with a window.
    bool prepare() { return open(); }
    // Committed (durably) when true; otherwise errorString() says why in Polish.
    bool add(const Record &record);
    // Records not yet sent, oldest first, at most limit of them.
    QList<Record> waiting(int limit);
    int waitingCount();
    bool markSent(const QStringList &ids);
    // That module's sessions, newest first.
    QList<Record> history(const QString &serial);

    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

    // A moment as the store and the central database take it: ISO 8601 with its UTC offset.
    static QString timeText(const QDateTime &time);
    // A record of this computer and user: a new UUID, the system's names.
    static Record recordOf(const Journal::Entry &entry, const QString &technician, const QByteArray &protocol = {});
    // The record of a row whose columns are, in order: id, started (text), program, computer,
    // os_user, technician, port, serial, module, operation, file, fingerprint, result, detail,
    // seconds, protocol_name, protocol. The store's and the central database's reads share it.
    static Record fromRow(const QSqlQuery &row);

private:
    bool open();
    // The records of `SELECT <columns> FROM sessions <rest>` with value bound.
    QList<Record> select(const char *rest, const QVariant &value);
    bool fail(const QString &what, const QString &why);

    QString m_path;
    QString m_connection;
    QString m_error;
    bool m_open = false;
};
