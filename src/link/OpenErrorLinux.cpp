/*
 * Turns a failed serial-port open on Linux into a message for the technician, naming the port and
 * what to do. For permission failures, which Qt reports alike, it looks for the UUCP-style lock
 * file QSerialPort would use. A live holder named in the lock leads to "held by another program",
 * and a dead one to "remove the stale file". A device the user may read and write leads to "opened
 * exclusively", anything else to "join dialout".
 */
#include "OpenError.h"

#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>

namespace {
QString shown(const QString &port, const QString &device)
{
    // The device is added in brackets only when it differs from the port. For example, port "COM
    // 9" with device "/dev/ttyUSB0" gives "COM 9 (/dev/ttyUSB0)".
    return device.isEmpty() || device == port ? port : QStringLiteral("%1 (%2)").arg(port, device);
}

const char kListPorts[] = "(veskor-cli --list-ports pokazuje porty i ich urządzenia)";

// QSerialPort locks a device with a UUCP-style LCK.. file in the first of these
// folders it may use (Qt 6's own list); the lock tells who holds the port.
QString lockFilePath(const QString &device)
{
    // For example, "/dev/ttyUSB0" becomes "ttyUSB0", giving "/var/lock/LCK..ttyUSB0". Further
    // slashes become underscores, so "/dev/serial/x" becomes "serial_x".
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QStringList folders{QStringLiteral("/var/lock"),       QStringLiteral("/etc/locks"),
                              QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
                              QStringLiteral("/tmp"),             QStringLiteral("/var/tmp"),
                              QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock"),
                              QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
    for (const QString &folder : folders) {
        QString path = folder + QStringLiteral("/LCK..") + name;
        const QFileInfo info(folder);
        // A folder is chosen if it is readable and either already holds the lock or can take a new
        // one. An empty result means no folder qualifies.
        if (info.isReadable() && (QFile::exists(path) || info.isWritable()))
            return path;
    }
    return {};
}

bool running(qint64 pid)
{
    // Signal 0 only tests for the process. EPERM means it exists but belongs to another user,
    // which still counts as running.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString processName(qint64 pid, const QString &fromLock)
{
    // The application name recorded in the lock wins. Otherwise the kernel's command name is used,
    // or an empty string if it cannot be read.
    if (!fromLock.isEmpty())
        return fromLock;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
}
} // namespace

QString OpenError::noSuchDevice(const QString &port, const QString &device)
{
    return QStringLiteral("nie ma urządzenia portu %1. Sprawdź, czy sonda jest podłączona, i numer portu %2.")
        .arg(shown(port, device), QString::fromUtf8(kListPorts));
}

QString OpenError::alreadyOpen(const QString &port, const QString &device, const QString &holder)
{
    return QStringLiteral("port %1 jest zajęty przez inny program%2. Zamknij go (albo w nim port) i spróbuj ponownie.")
        .arg(shown(port, device), holder.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder));
}

QString OpenError::text(QSerialPort::SerialPortError error, const QString &port, const QString &device,
                        const QString &systemText)
{
    const QString name = shown(port, device);
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return noSuchDevice(port, device);
    case QSerialPort::UnsupportedOperationError: // /dev/null, a file, a pseudo-terminal's master
        return QStringLiteral("urządzenie portu %1 nie jest portem szeregowym. Sprawdź numer portu %2.")
            .arg(name, QString::fromUtf8(kListPorts));
    case QSerialPort::PermissionError: {
        // Qt reports a held lock, a lock it cannot make, a port opened exclusively and
        // a device the user may not use all alike; the lock and the device's access
        // bits tell which one the technician has to fix.
        const QString lock = lockFilePath(device);
        // The order of checks matters: first a missing lock folder, then an existing lock (live or
        // stale holder), then the device's access bits.
        if (lock.isEmpty())
            return QStringLiteral("nie można założyć blokady portu %1: żaden folder blokad (/var/lock, /tmp) nie "
                                  "pozwala zapisać pliku. Sprawdź uprawnienia tych folderów.")
                .arg(name);
        qint64 pid = 0;
        QString host, application;
        if (QFileInfo::exists(lock)) {
            if (QLockFile(lock).getLockInfo(&pid, &host, &application) && running(pid))
                return alreadyOpen(port, device, QStringLiteral("%1, PID %2").arg(processName(pid, application)).arg(pid));
            return QStringLiteral("port %1 blokuje plik %2 pozostawiony przez program, który już nie działa; ten "
                                  "program nie może go usunąć. Usuń ten plik (np. sudo rm %2) i spróbuj ponownie.")
                .arg(name, lock);
        }
        const QFileInfo info(device);
        // A device the user may read and write, with no lock, points to an exclusive open
        // elsewhere rather than to missing rights.
        if (info.exists() && info.isReadable() && info.isWritable())
            return alreadyOpen(port, device); // opened exclusively by another program
        return QStringLiteral("brak uprawnień do urządzenia %1. Dodaj użytkownika do grupy \"dialout\" "
                              "(sudo usermod -aG dialout $USER), wyloguj się i zaloguj ponownie.")
            .arg(name);
    }
    default:
        // Any other error keeps the system's own wording in quotes.
        return QStringLiteral("nie można otworzyć portu %1 (system: \"%2\"). Sprawdź sondę i numer portu %3.")
            .arg(name, systemText, QString::fromUtf8(kListPorts));
    }
}
