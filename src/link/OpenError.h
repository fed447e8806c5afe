#pragma once

#include <QSerialPort>
#include <QString>

// The technician's wording of a failed open: what happened to which device and
// what to do about it, the same in the window and in veskor-cli. Telling "held by
// another program" from "not allowed" needs the system, so each platform has its own file.
namespace OpenError {

QString text(QSerialPort::SerialPortError error, const QString &device, const QString &systemText);

// No device behind the port: the probe is not plugged in, or the number is not its own.
QString noSuchDevice(const QString &device);
// Another program holds the port.
QString alreadyOpen(const QString &device);

} // namespace OpenError
