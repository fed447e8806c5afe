#pragma once

#include <QFile>

// An exclusive lock on a whole open file, held while this lives: the journal
// takes it on the journal itself, so a share that takes no new file (no lock
// file beside it) can still be appended, and several computers on one share
// wait for each other (flock on Linux, LockFileEx on Windows).
class FileLock {
public:
    enum class State {
        Held,
        Busy,        // someone else held it for the whole wait
        Unsupported, // the file system keeps no locks: the caller goes on without one
    };
    FileLock(QFile &file, int waitMs);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    State state() const { return m_state; }

private:
    QFile &m_file;
    State m_state = State::Unsupported;
};
