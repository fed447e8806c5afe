#include "FileLock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <sys/file.h>

FileLock::FileLock(QFile &file, int waitMs) : m_file(file)
{
    // flock belongs to this open file, so two threads of one program exclude each other as two programs do.
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(m_file.handle(), LOCK_EX | LOCK_NB) == 0) {
            m_state = State::Held;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return; // Unsupported
        if (deadline.hasExpired()) {
            m_state = State::Busy;
            return;
        }
        QThread::msleep(20);
    }
}

FileLock::~FileLock()
{
    if (m_state == State::Held && m_file.isOpen())
        ::flock(m_file.handle(), LOCK_UN);
}
