#pragma once

#include <QSerialPort>
#include <QString>

// The technician's wording of a failed open: what happened to which port and what
// to do about it, the same in the window and in veskor-cli. Telling "held by another
// program" from "not allowed" needs the system, so each platform has its own file.
// port is the port as the technician chose it ("COM 9", or a device path typed as such),
// device what it is opened by.
namespace OpenError {

QString text(QSerialPort::SerialPortError error, const QString &port, const QString &device, const QString &systemText);

// No device behind the port: the probe is not plugged in, or the number is not its own.
QString noSuchDevice(const QString &port, const QString &device);
// Another program holds the port; holder names it where the system tells ("minicom, PID 120").
QString alreadyOpen(const QString &port, const QString &device, const QString &holder = {});

} // namespace OpenError
