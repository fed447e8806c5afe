/*
 * Describes the device behind a port in one comma-separated line. It combines QSerialPortInfo's
 * manufacturer, description and serial number (each once, empty ones left out), the USB ids, and
 * any link in the by-id folder that resolves to the same device.
 */
#include "PortDescription.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

QString PortDescription::of(const QString &devicePath, const QString &byIdFolder)
{
    if (devicePath.isEmpty())
        return {};
    QStringList parts;
    const QSerialPortInfo info(devicePath);
    for (const QString &text : {info.manufacturer(), info.description(), info.serialNumber()}) {
        if (!text.isEmpty() && !parts.contains(text))
            parts << text;
    }
    if (info.hasVendorIdentifier() && info.hasProductIdentifier())
        parts << QStringLiteral("USB %1:%2")
                     .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                     .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
    // The name that stays the same whichever socket the probe is plugged into (Linux).
    const QString device = QFileInfo(devicePath).canonicalFilePath();
    const QDir byId(byIdFolder);
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // An empty canonical path, from a device that does not resolve, matches no link.
        if (!device.isEmpty() && link.canonicalFilePath() == device)
            parts << link.absoluteFilePath();
    }
    return parts.join(QStringLiteral(", "));
}
