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

// "COM12" as the technician knows it, not the device name "\\.\COM12" it is opened by.
QString shown(const QString &device)
{
    return device.startsWith(QLatin1String("\\\\.\\")) ? device.mid(4) : device;
}
} // namespace

QString OpenError::noSuchDevice(const QString &device)
{
    return QStringLiteral("nie ma portu %1. Sprawdź, czy sonda jest podłączona, i numer portu w Menedżerze "
                          "urządzeń (Porty (COM i LPT)) albo w veskor-cli --list-ports.")
        .arg(shown(device));
}

QString OpenError::alreadyOpen(const QString &device)
{
    return QStringLiteral("port %1 jest zajęty przez inny program. Zamknij go (albo w nim port) i spróbuj ponownie.")
        .arg(shown(device));
}

QString OpenError::text(QSerialPort::SerialPortError error, const QString &device, const QString &systemText)
{
    if (error == QSerialPort::DeviceNotFoundError)
        return noSuchDevice(device);
    switch (systemErrorOnOpen(device)) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return alreadyOpen(device);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return noSuchDevice(device);
    default:
        return systemText;
    }
}
