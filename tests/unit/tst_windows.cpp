/*
 * Checks the Windows-only parts against the real system calls. RegistryPortSource reads port names
 * from a registry key, and LineSetup finds an FTDI port's latency timer. PortNaming maps port
 * numbers to device paths, OpenError words open failures from the system's state, and InstanceLock
 * holds a per-session lock. Registry tests build their keys under a per-process path in
 * HKEY_CURRENT_USER, and cleanup removes that whole tree after each test.
 */
#include "InstanceLock.h"
#include "LineSetup.h"
#include "OpenError.h"
#include "PortList.h"
#include "PortNaming.h"
#include "RegistryPortSource.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

// What only Windows does: the registry's port list, the system's open errors,
// the session's named lock. Runs under Wine on the build machine.
class TestWindows : public QObject {
    Q_OBJECT
private:
    // The process id keeps runs that happen at the same time from sharing or deleting each other's
    // keys.
    QString keyPath = QStringLiteral("Software\\VeskorTest-%1").arg(QCoreApplication::applicationPid());

    HKEY createKey(const QString &path)
    {
        // qFatal stops the whole run when the key cannot be made, since every registry test
        // depends on it.
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t *>(path.utf16()), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
            qFatal("cannot create the test key");
        return key;
    }
    static void setText(HKEY key, const wchar_t *name, const QString &data)
    {
        // The size is in bytes and counts the terminating null; "COM3" gives (4 + 1) * 2 = 10.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.utf16()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }

private slots:
    void cleanup() { RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t *>(keyPath.utf16())); }

    void registryValuesNameThePorts()
    {
        // Value names like the system's, which are not key paths.
        const HKEY key = createKey(keyPath + "\\SERIALCOMM");
        setText(key, L"\\Device\\Serial0", "COM3");
        setText(key, L"\\Device\\VCP0", "COM10");
        const DWORD number = 7;
        // A value that is not a string must not appear among the port names.
        RegSetValueExW(key, L"\\Device\\Odd", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), sizeof number);
        setText(key, L"\\Device\\Serial1", "COM1");
        RegCloseKey(key);

        const RegistryPortSource source(keyPath + "\\SERIALCOMM", true);
        const auto names = source.portNames();
        QVERIFY(names);
        // Compared as a set, because the registry does not promise any order for the values.
        QCOMPARE(QSet<QString>(names->cbegin(), names->cend()), (QSet<QString>{"COM3", "COM10", "COM1"}));
        // Parsing sorts by number, so COM10 comes after COM3: 1, 3, 10.
        QCOMPARE(*PortList::parse(*names), (QList<int>{1, 3, 10}));
    }

    void aPortAddedWhileTheListIsReadIsReadAgain()
    {
        const HKEY key = createKey(keyPath + "\\SERIALCOMM");
        setText(key, L"\\Device\\Serial0", "COM3");
        RegistryPortSource source(keyPath + "\\SERIALCOMM", true);
        int reads = 0;
        // The hook runs before each read of the values. On the first read it adds a value whose
        // name is longer than any present when the sizes were taken.
        source.setBeforeReading([&] {
            if (++reads == 1) // longer than anything the sizes were read for
                setText(key, L"\\Device\\USBSER000\\probe", "COM12");
        });
        const auto names = source.portNames();
        RegCloseKey(key);
        // Two reads: the source read the key again and caught the added port.
        QCOMPARE(reads, 2);
        QVERIFY(names && names->contains("COM12") && names->contains("COM3"));
    }

    void noKeyOrNoValuesGiveNothing()
    {
        QVERIFY(!RegistryPortSource(keyPath + "\\SERIALCOMM", true).portNames());
        RegCloseKey(createKey(keyPath + "\\SERIALCOMM"));
        // A key that exists but holds no values also gives no list.
        QVERIFY(!RegistryPortSource(keyPath + "\\SERIALCOMM", true).portNames());
    }

    void theFtdiDriversLatencyIsReadForItsPort()
    {
        const HKEY key = createKey(keyPath + "\\FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000\\Device Parameters");
        setText(key, L"PortName", "COM9");
        const DWORD ms = 16;
        RegSetValueExW(key, L"LatencyTimer", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&ms), sizeof ms);
        RegCloseKey(key);
        const QString root = "HKEY_CURRENT_USER\\" + keyPath + "\\FTDIBUS";
        // The port name matches regardless of case, and a port with no FTDI entry gives no value.
        QCOMPARE(LineSetup::ftdiLatencyTimer("com9", root), std::optional<int>(16));
        QCOMPARE(LineSetup::ftdiLatencyTimer("COM3", root), std::nullopt);
    }

    void numbersNameTheSystemsDevices()
    {
        const PortNaming naming;
        QCOMPARE(naming.devicePath(9), QStringLiteral("\\\\.\\COM9"));
        QCOMPARE(naming.numberForDevice(QStringLiteral("COM12")), 12);
        // Both bare names and the device-path form are accepted, in any case; a name that is not a
        // COM port gives 0.
        QCOMPARE(naming.numberForDevice(QStringLiteral("\\\\.\\com3")), 3);
        QCOMPARE(naming.numberForDevice(QStringLiteral("LPT1")), 0);
    }

    void openFailuresComeFromTheSystemsOwnError()
    {
        QTemporaryDir dir;
        const QString path = QDir::toNativeSeparators(dir.filePath("held"));
        // Held by another program: opened here without sharing.
        const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                                        0, nullptr, CREATE_NEW, 0, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        // While the path is held, both the unknown and the permission error are reported as the
        // port being already open.
        QCOMPARE(OpenError::text(QSerialPort::UnknownError, "COM 3", path, "x"), OpenError::alreadyOpen("COM 3", path));
        QCOMPARE(OpenError::text(QSerialPort::PermissionError, "COM 3", path, "x"), OpenError::alreadyOpen("COM 3", path));
        CloseHandle(held);
        // Once the handle is released, the unknown error passes the system's own text on.
        QVERIFY(OpenError::text(QSerialPort::UnknownError, "COM 3", path, "the system's text")
                    .contains("(system: \"the system's text\"). Sprawd"));
        QCOMPARE(OpenError::text(QSerialPort::UnknownError, "COM 3", dir.filePath("missing"), "x"),
                 OpenError::noSuchDevice("COM 3", dir.filePath("missing")));
        QVERIFY(OpenError::noSuchDevice("COM 12", "\\\\.\\COM12").startsWith("nie ma portu COM 12. ")); // as chosen
        QVERIFY(!OpenError::text(QSerialPort::PermissionError, "COM 3", path, "x").contains("dialout"));
    }

    void theLockIsTheSessionsAndFreedWithItsHolder()
    {
        const QString name = QStringLiteral("VESKOR-TEST-%1.EXE").arg(QCoreApplication::applicationPid());
        // The name ends in the S-1-5- form of a Windows security identifier.
        QVERIFY(InstanceLock::serverName(name).startsWith(name + "-S-1-5-"));
        auto first = InstanceLock::tryAcquire(name);
        QVERIFY(first);
        QVERIFY(!InstanceLock::tryAcquire(name));
        // Releasing the first holder frees the lock, so the next attempt succeeds.
        first.reset();
        QVERIFY(InstanceLock::tryAcquire(name));
    }
};

QTEST_GUILESS_MAIN(TestWindows)
#include "tst_windows.moc"
