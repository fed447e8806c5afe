#include "OpenError.h"

#include <windows.h>

namespace {
// QSerialPort keeps only its own error kind (a sharing violation is "unknown"),
// so the system is asked again, the way QSerialPort opens: read and write, no sharing.
DWORD systemErrorOnOpen(const QString &device)
{
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(device.utf16()), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(handle); // free again by now: the first failure stands
    return ERROR_SUCCESS;
}

// The port as the technician chose it; a device name other than the port's own
// ("\\.\COM12" is COM 12's) is added.
QString shown(const QString &port, const QString &device)
{
    const QString bare = device.startsWith(QLatin1String("\\\\.\\")) ? device.mid(4) : device;
    return bare.isEmpty() || bare.compare(QString(port).remove(QLatin1Char(' ')), Qt::CaseInsensitive) == 0 || bare == port
               ? port
               : QStringLiteral("%1 (%2)").arg(port, bare);
}
} // namespace

QString OpenError::noSuchDevice(const QString &port, const QString &device)
{
    return QStringLiteral("nie ma portu %1. Sprawdź, czy sonda jest podłączona, i numer portu w Menedżerze "
                          "urządzeń (Porty (COM i LPT)) albo w veskor-cli --list-ports.")
        .arg(shown(port, device));
}

QString OpenError::alreadyOpen(const QString &port, const QString &device, const QString &holder)
{
    return QStringLiteral("port %1 jest zajęty przez inny program%2. Zamknij go (albo w nim port) i spróbuj ponownie.")
        .arg(shown(port, device), holder.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder));
}

QString OpenError::text(QSerialPort::SerialPortError error, const QString &port, const QString &device,
                        const QString &systemText)
{
    if (error == QSerialPort::DeviceNotFoundError)
        return noSuchDevice(port, device);
    switch (systemErrorOnOpen(device)) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return alreadyOpen(port, device);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return noSuchDevice(port, device);
    default:
        return QStringLiteral("nie można otworzyć portu %1 (system: \"%2\"). Sprawdź sondę i numer portu w Menedżerze "
                              "urządzeń (Porty (COM i LPT)) albo w veskor-cli --list-ports.")
            .arg(shown(port, device), systemText);
    }
}
