#include "OpenError.h"

#include <QFileInfo>

QString OpenError::noSuchDevice(const QString &device)
{
    return QStringLiteral("nie ma urządzenia %1. Sprawdź, czy sonda jest podłączona, i numer portu "
                          "(veskor-cli --list-ports pokazuje porty i ich urządzenia).")
        .arg(device);
}

QString OpenError::alreadyOpen(const QString &device)
{
    return QStringLiteral("urządzenie %1 jest zajęte przez inny program. Zamknij go (albo w nim port) i spróbuj "
                          "ponownie.")
        .arg(device);
}

QString OpenError::text(QSerialPort::SerialPortError error, const QString &device, const QString &systemText)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return noSuchDevice(device);
    case QSerialPort::PermissionError: {
        // Qt reports both "held by another program" and "not allowed" this way;
        // the device's access bits tell which one the technician has to fix.
        const QFileInfo info(device);
        if (info.exists() && info.isReadable() && info.isWritable())
            return alreadyOpen(device);
        return QStringLiteral("brak uprawnień do urządzenia %1. Dodaj użytkownika do grupy \"dialout\" "
                              "(sudo usermod -aG dialout $USER), wyloguj się i zaloguj ponownie.")
            .arg(device);
    }
    default:
        return systemText;
    }
}
