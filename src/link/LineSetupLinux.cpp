#include "LineSetup.h"

#include <cerrno>
#include <cstring>
#include <linux/serial.h>
#include <sys/ioctl.h>

// QSerialPort sets the whole terminal mode from its own settings: nothing is left over.
QString LineSetup::apply(QSerialPort &)
{
    return {};
}

QString LineSetup::lowerLatency(QSerialPort &port)
{
    const int fd = static_cast<int>(port.handle());
    serial_struct serial{};
    return latencyNote(
        [&](int &flags) {
            const bool got = ::ioctl(fd, TIOCGSERIAL, &serial) == 0;
            flags = serial.flags;
            return got;
        },
        [&](int flags) {
            serial.flags = flags;
            return ::ioctl(fd, TIOCSSERIAL, &serial) == 0;
        });
}

QString LineSetup::latencyNote(const std::function<bool(int &)> &getFlags, const std::function<bool(int)> &setFlags)
{
    int flags = 0;
    // A pseudo-terminal or a device without the call refuses it: the line works as it is.
    if (!getFlags(flags))
        return QStringLiteral("opóźnienie adaptera: urządzenie nie pozwala go zmienić (%1)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    if ((flags & ASYNC_LOW_LATENCY) != 0)
        return QStringLiteral("opóźnienie adaptera: niskie (ASYNC_LOW_LATENCY już ustawione)");
    if (!setFlags(flags | ASYNC_LOW_LATENCY))
        return QStringLiteral("opóźnienie adaptera: sterownik odmówił niskiego (%1)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return QStringLiteral("opóźnienie adaptera: niskie (ASYNC_LOW_LATENCY ustawione)");
}
