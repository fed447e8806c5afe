/*
 * Runs the central send off the window's thread. CentralSenderThread starts a JoinableThread,
 * moves a CentralSender onto it and forwards each send() to it as a queued call. Each round sends
 * for at most three seconds, then re-arms a single-shot timer while records still wait. end()
 * quits the thread; a thread that does not end in time is left behind and flagged for the
 * program's exit.
 */
#include "CentralSender.h"

#include "CentralDatabase.h"
#include "RecordStore.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <atomic>

CentralSender::CentralSender(QString connectionString, QString storePath, bool sendsProtocols)
    : m_connectionString(std::move(connectionString)), m_storePath(std::move(storePath)), m_sendsProtocols(sendsProtocols)
{
    m_again.setSingleShot(true);
    connect(&m_again, &QTimer::timeout, this, &CentralSender::send);
}

CentralSender::~CentralSender() = default;

void CentralSender::send()
{
    // The store and database are made at the first send, which runs on the sender's thread, rather
    // than in the constructor, which runs on the creating thread.
    if (!m_store) {
        m_store = std::make_unique<RecordStore>(m_storePath);
        m_central = std::make_unique<CentralDatabase>(m_connectionString);
        m_central->setSendsProtocols(m_sendsProtocols);
    }
    // A few seconds at most, so that closing the window never waits long for a send.
    const CentralDatabase::Sent result = m_central->sendWaiting(*m_store, 3000);
    // waiting is -1 when the store could not count, so an unreadable store is not retried by the
    // timer. A reached database or a busy lock retries after 2000 ms; a database that did not
    // answer retries after 60000 ms.
    if (result.waiting > 0)
        m_again.start(result.reached ? 2000 : 60000);
    else
        m_again.stop();
    emit sent(result.sent, result.waiting, result.error);
}

namespace {
std::atomic<bool> senderLeftBehind{false};
} // namespace

JoinableThread::~JoinableThread()
{
#ifdef Q_OS_WIN
    if (m_handle)
        CloseHandle(m_handle);
#endif
}

void JoinableThread::run()
{
#ifdef Q_OS_WIN
    // Opened from the thread itself, so the handle names this very thread; SYNCHRONIZE is the
    // access that a wait needs.
    m_handle = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
#endif
    exec();
}

bool JoinableThread::join(QDeadlineTimer deadline)
{
    // Qt's wait comes first. On Windows the system thread is then waited for with what remains of
    // the same deadline, floored at zero.
    if (!wait(deadline))
        return false;
#ifdef Q_OS_WIN
    // run() has opened the handle by now, if the thread ever ran.
    if (m_handle)
        return WaitForSingleObject(m_handle, static_cast<DWORD>(qMax<qint64>(0, deadline.remainingTime()))) ==
               WAIT_OBJECT_0;
#endif
    return true;
}

CentralSenderThread::CentralSenderThread(const QString &connectionString, const QString &storePath, bool sendsProtocols)
    : m_thread(new JoinableThread), m_sender(new CentralSender(connectionString, storePath, sendsProtocols))
{
    m_sender->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_sender, &QObject::deleteLater); // its connections close on its thread
    connect(m_sender, &CentralSender::sent, this, &CentralSenderThread::sent);
    m_thread->start();
}

CentralSenderThread::~CentralSenderThread()
{
    end(2000);
}

void CentralSenderThread::send()
{
    if (m_thread)
        QMetaObject::invokeMethod(m_sender, &CentralSender::send, Qt::QueuedConnection);
}

bool CentralSenderThread::end(int ms)
{
    if (!m_thread)
        return true;
    disconnect(m_sender, nullptr, this, nullptr); // nothing more reaches the window
    m_thread->quit();
    // m_thread is cleared before the join, so a later end() or send() does nothing. A thread that
    // misses the deadline is neither deleted nor touched again.
    JoinableThread *thread = std::exchange(m_thread, nullptr);
    if (thread->join(QDeadlineTimer(ms))) {
        delete thread;
        return true;
    }
    senderLeftBehind = true; // the thread and its sender are left to the program's end
    return false;
}

bool CentralSenderThread::leftBehind()
{
    return senderLeftBehind;
}
