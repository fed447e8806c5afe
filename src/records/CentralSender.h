#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <memory>

class CentralDatabase;
class RecordStore;

// The window's sender: lives on a thread of its own, so the technician never waits
// for the network. send() goes through what waits in small steps and says how it went.
class CentralSender : public QObject {
    Q_OBJECT
public:
    CentralSender(QString connectionString, QString storePath, bool sendsProtocols);
    ~CentralSender() override;

public slots:
    void send();

signals:
    // sent: records the database took in this round; waiting: left in the store (-1 unknown).
    void sent(int sent, int waiting, const QString &error);

private:
    QString m_connectionString;
    QString m_storePath;
    bool m_sendsProtocols;
    std::unique_ptr<RecordStore> m_store; // made on the sender's thread, as Qt Sql's connections must be
    std::unique_ptr<CentralDatabase> m_central;
    QTimer m_again{this}; // a child, so it moves to the sender's thread with it; what still waits is tried again: soon after a busy store, later when the database is away
};

// A thread that can be waited for until the system, too, has ended it. Qt's wait()
// returns while the thread still runs its thread-local destructors, and a program
// that ends under those can hang or crash in its exit (seen under Windows).
class JoinableThread : public QThread {
public:
    JoinableThread() = default;
    ~JoinableThread() override;
    JoinableThread(const JoinableThread &) = delete;
    JoinableThread &operator=(const JoinableThread &) = delete;
    // Whether the thread ended, for the system too, before deadline.
    bool join(QDeadlineTimer deadline);

protected:
    void run() override;

private:
#ifdef Q_OS_WIN
    void *m_handle = nullptr; // the system's thread, opened on it before its work
#endif
};

// A CentralSender on a thread of its own, for the window.
class CentralSenderThread : public QObject {
    Q_OBJECT
public:
    CentralSenderThread(const QString &connectionString, const QString &storePath, bool sendsProtocols);
    ~CentralSenderThread() override; // end(2000)
    CentralSenderThread(const CentralSenderThread &) = delete;
    CentralSenderThread &operator=(const CentralSenderThread &) = delete;

    void send();
    // Stops the sender, waiting at most ms for its thread to end. A send held by a
    // database that stopped answering is left to run (its records wait in the store):
    // false, and leftBehind() then tells the program not to run its exit handlers.
    bool end(int ms);
    static bool leftBehind();

signals:
    void sent(int sent, int waiting, const QString &error);

private:
    JoinableThread *m_thread; // no parent: it may outlive this (see end())
    CentralSender *m_sender;
};
