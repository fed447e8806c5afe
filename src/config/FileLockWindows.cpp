/*
 * The Windows side of FileLock: the QFile's C runtime descriptor gives the system handle, and a
 * non-blocking LockFileEx is retried every 20 ms until it succeeds or the wait runs out.
 */
#include "FileLock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <io.h>
#include <windows.h>

namespace {
HANDLE nativeHandle(QFile &file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
}
} // namespace

FileLock::FileLock(QFile &file, int waitMs) : m_file(file)
{
    const HANDLE handle = nativeHandle(m_file);
    if (handle == INVALID_HANDLE_VALUE)
        return; // Unsupported
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        OVERLAPPED from{};
        // Covers every byte, with MAXDWORD as both low and high length from offset zero, without
        // blocking.
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &from)) {
            m_state = State::Held;
            return;
        }
        // Only a lock violation means someone else holds it; any other error leaves the state
        // Unsupported.
        if (GetLastError() != ERROR_LOCK_VIOLATION)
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
    // Released before the handle closes: Windows releases a closed handle's locks only when it gets to it.
    if (m_state != State::Held || !m_file.isOpen())
        return;
    OVERLAPPED from{};
    UnlockFileEx(nativeHandle(m_file), 0, MAXDWORD, MAXDWORD, &from);
}
