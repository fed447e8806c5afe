#pragma once

#include "RecordStore.h"

#include <QString>

// The utility's central database, reached through ODBC ([MAIN] CentralDatabase= holds
// the connection string: "DSN=Veskor", or "Driver={PostgreSQL Unicode};Server=…").
// Only plain parameterised INSERT and SELECT on veskor_sessions, so any engine with an
// ODBC driver and its own copy of the schema will do. Each record is sent exactly once
// in effect: its UUID is the table's primary key, and one the table already holds
// counts as sent (a crash between the insert and the local mark duplicates nothing).
// Opened and used on the calling thread only.
class CentralDatabase {
public:
    explicit CentralDatabase(QString connectionString);
    ~CentralDatabase();
    CentralDatabase(const CentralDatabase &) = delete;
    CentralDatabase &operator=(const CentralDatabase &) = delete;

    // [MAIN] CentralDatabase= of the settings file; empty when none is set.
    static QString connectionStringFor(const QString &settingsFile);
    // [MAIN] CentralProtocols=0 keeps the protocols' PDFs on the laptops: the rows go alone.
    static bool sendsProtocols(const QString &settingsFile);
    // Why the setting's value was not taken as written; empty when it was.
    static QString protocolsSettingProblem(const QString &settingsFile);
    void setSendsProtocols(bool send) { m_sendsProtocols = send; }
    // text with the connection string's password (PWD= or Password=) as "***".
    static QString withoutSecret(const QString &text, const QString &connectionString);

    struct Sent {
        int sent = 0;         // records the central database has now that it had not before this call
        int waiting = 0;      // records still waiting in the store (-1: the store could not say)
        bool reached = false; // the database answered
        QString error;        // why not everything went, in Polish, without the password
    };
    // Sends what waits in store, oldest first, until nothing waits or timeLimitMs has
    // passed. Only one program sends from a store at a time; another waits up to
    // lockWaitMs for it (0: it leaves the sending to the one at work).
    Sent sendWaiting(RecordStore &store, int timeLimitMs, int lockWaitMs = 0);
    // Ends the process with status at once, without exit handlers or library
    // unloading, for a program that leaves a send held by a database that stopped
    // answering: everything else is committed already, and its records wait in the store.
    [[noreturn]] static void endNow(int status);
    // That module's sessions from the central database, newest first; false (with
    // errorString()) when it cannot be read.
    bool history(const QString &serial, QList<RecordStore::Record> *out);
    QString errorString() const { return m_error; }

private:
    bool open();
    QString said(const QString &what, const QString &why);

    QString m_connectionString;
    bool m_sendsProtocols = true;
    QString m_connection;
    QString m_error;
};
