/*
 * Linux-only tests. They cover how PortNaming turns COM numbers into device paths and back, that
 * ProfileFile neither reads nor replaces a settings path that is a FIFO, and the wording OpenError
 * gives each failure to open a port. They also cover the adapter-latency note LineSetup writes,
 * and how PortDescription finds a device's by-id link. The cases build real objects: a FIFO, lock
 * files in /var/lock, symbolic links. The lock case is skipped where /var/lock is not writable.
 */
#include "LineSetup.h"
#include "PortDescription.h"
#include "PortNaming.h"
#include "ProfileFile.h"
#include "OpenError.h"
#include "QtSerialPortService.h"
#include "TestFiles.h"

#include <QDir>
#include <QLockFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <linux/serial.h>
#include <sys/stat.h>

// What only Linux does: device names by convention, permissions on devices.
class TestLinux : public QObject {
    Q_OBJECT
private slots:
    void linuxDevicesFollowTheConvention()
    {
        const PortNaming naming;
        // As the expected values show, numbers 1 to 32 are ttyS0 to ttyS31, 33 to 64 are ttyUSB0
        // onwards, and 65 to 96 are ttyACM0 to ttyACM31; beyond 96 there is no device.
        QCOMPARE(naming.devicePath(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(naming.devicePath(32), QStringLiteral("/dev/ttyS31"));
        QCOMPARE(naming.devicePath(33), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(naming.devicePath(65), QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(naming.devicePath(96), QStringLiteral("/dev/ttyACM31"));
        QCOMPARE(naming.devicePath(97), QString());

        QCOMPARE(naming.numberForDevice(QStringLiteral("/dev/ttyUSB1")), 34);
        QCOMPARE(naming.numberForDevice(QStringLiteral("/dev/ttyACM0")), 65);
        // ttyS32 would be number 33, which belongs to ttyUSB0, so it has none; neither does a
        // device outside the three families.
        QCOMPARE(naming.numberForDevice(QStringLiteral("/dev/ttyS32")), 0);
        QCOMPARE(naming.numberForDevice(QStringLiteral("/dev/pts/3")), 0);
    }

    void explicitMapWinsBothWays()
    {
        // Explicit entries override the convention only for their own numbers: 34 still follows
        // it, and the reverse lookup finds 9 by its mapped path.
        const PortNaming naming({{9, QStringLiteral("/dev/pts/7")}, {33, QStringLiteral("/dev/serial/by-id/x")}});
        QCOMPARE(naming.devicePath(9), QStringLiteral("/dev/pts/7"));
        QCOMPARE(naming.devicePath(33), QStringLiteral("/dev/serial/by-id/x"));
        QCOMPARE(naming.devicePath(34), QStringLiteral("/dev/ttyUSB1"));
        QCOMPARE(naming.numberForDevice(QStringLiteral("/dev/pts/7")), 9);
    }

    // A FIFO would block the first read (and a save would replace it): neither happens.
    void aSettingsFileThatIsNoFileIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("QOVMS.ini");
        // A named pipe at the settings path; opening it to read would wait for a writer.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        ProfileFile ini(fifo);
        QVERIFY(!ini.load());
        ini.writeString("MAIN", "ComPort", "'COM 2'");
        QVERIFY(!ini.save());
        // Still there and still not a regular file: the save did not replace it.
        QVERIFY(!QFileInfo(fifo).isFile() && QFileInfo::exists(fifo));
        // Reading port mappings from it gives an empty map instead of blocking.
        QVERIFY(PortNaming::fromSettings(fifo).explicitMap().isEmpty());
    }

    // Each open failure names the port as chosen, its device, and what to do; the
    // lock QSerialPort takes tells a live holder from one that left its lock behind.
    void openFailuresAreWordedForTheTechnician()
    {
        using E = QSerialPort::SerialPortError;
        // The exact wording for a missing device, naming both the port and its device.
        QCOMPARE(OpenError::text(E::DeviceNotFoundError, "COM 9", "/dev/ttyS9", "x"),
                 QStringLiteral("nie ma urządzenia portu COM 9 (/dev/ttyS9). Sprawdź, czy sonda jest podłączona, i "
                                "numer portu (veskor-cli --list-ports pokazuje porty i ich urządzenia)."));
        QVERIFY(OpenError::text(E::UnsupportedOperationError, "COM 9", "/dev/null", "x").contains("nie jest portem"));
        QVERIFY(OpenError::text(E::OpenError, "/dev/x", "/dev/x", "Input/output error")
                    .startsWith("nie można otworzyć portu /dev/x (system: \"Input/output error\"). Sprawdź"));

        QTemporaryDir dir;
        const QString device = dir.filePath("tty");
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The lock file QSerialPort uses: the device path with slashes turned into underscores,
        // under /var/lock.
        const QString lockPath = "/var/lock/LCK.." + QString(device).replace('/', '_'); // QSerialPort's name
        if (!QFileInfo("/var/lock").isWritable())
            QSKIP("the lock folder this test needs is not writable here");
        // Removes the lock however the test ends, so no stale lock is left for later runs.
        const auto unlock = qScopeGuard([&] { QFile::remove(lockPath); });
        // The device is there and we may use it: another program opened it exclusively.
        QCOMPARE(OpenError::text(E::PermissionError, "COM 9", device, "x"), OpenError::alreadyOpen("COM 9", device));
        // The busy message names the port and its device.
        QVERIFY(OpenError::alreadyOpen("COM 9", device).startsWith("port COM 9 (" + device + ") jest zajęty"));
        {
            // QLockFile records this process's PID and application name, so the message can name
            // the holder.
            QLockFile held(lockPath); // a live holder, named
            QVERIFY(held.tryLock());
            QVERIFY(OpenError::text(E::PermissionError, "COM 9", device, "x")
                        .contains(QStringLiteral("(%1, PID %2)").arg(QCoreApplication::applicationName())
                                      .arg(QCoreApplication::applicationPid())));
        }
        // With a PID that no process has, the message points at the lock file instead of a holder.
        QVERIFY(writeLock(lockPath, "999999999\n")); // a holder long gone, the lock not removable by us
        QVERIFY(OpenError::text(E::PermissionError, "COM 9", device, "x").contains("blokuje plik " + lockPath));
        QFile::remove(lockPath);
        // For a device that does not exist, a permission error points at the dialout group.
        QVERIFY(OpenError::text(E::PermissionError, "COM 9", dir.filePath("missing"), "x").contains("dialout"));
    }
    // Writes the given bytes as a lock file; false if it cannot be opened or not every byte is
    // written.
    static bool writeLock(const QString &path, const QByteArray &bytes)
    {
        QFile lock(path);
        return lock.open(QIODevice::WriteOnly) && lock.write(bytes) == bytes.size();
    }

    // What the log says of the adapter's latency, for each answer a driver may give.
    void theAdapterLatencyIsAskedLowOnce_data()
    {
        QTest::addColumn<int>("flags"); // -1: no TIOCGSERIAL
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("asked");
        // When reading the serial flags fails, nothing is set, and the note says the latency
        // cannot be changed.
        QTest::newRow("a pseudo-terminal") << -1 << false << "nie pozwala go zmienić" << -1;
        QTest::newRow("already low") << int(ASYNC_LOW_LATENCY) << false << "już ustawione" << -1;
        // Other flags survive: 0x40 is asked as 0x40 | ASYNC_LOW_LATENCY.
        QTest::newRow("asked low") << 0x40 << false << "niskie (ASYNC_LOW_LATENCY ustawione)"
                                   << int(0x40 | ASYNC_LOW_LATENCY);
        // The set fails: the note reports the refusal, and the attempt is still recorded.
        QTest::newRow("refused") << 0 << true << "odmówił niskiego" << int(ASYNC_LOW_LATENCY);
    }
    void theAdapterLatencyIsAskedLowOnce()
    {
        QFETCH(int, flags);
        QFETCH(bool, refused);
        QFETCH(QString, note);
        QFETCH(int, asked);
        int set = -1;
        // The two lambdas answer for the driver. The first fills in flags and succeeds only when
        // flags is not negative; the second records what was asked and succeeds unless refused.
        // Each sets errno as a failing call would.
        const QString said = LineSetup::latencyNote(
            [&](int &f) {
                f = flags;
                errno = ENOTTY;
                return flags >= 0;
            },
            [&](int f) {
                set = f;
                errno = EPERM;
                return !refused;
            });
        QVERIFY2(said.startsWith("opóźnienie adaptera: ") && said.contains(note), qPrintable(said));
        // set stays -1 when no change was asked.
        QCOMPARE(set, asked);
    }

    // The probe's stable name beside its entry, however the device is spelled.
    void aProbeIsNamedByItsByIdLink()
    {
        QTemporaryDir dir;
        // Empty files serve as devices, and by-id links point at them; only the link to ttyUSB0
        // may be named.
        writeFile(dir.filePath("ttyUSB0"), {});
        writeFile(dir.filePath("ttyUSB1"), {});
        QDir(dir.path()).mkdir("by-id");
        const QString probe = dir.filePath("by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        QVERIFY(QFile::link(dir.filePath("ttyUSB0"), probe));
        QVERIFY(QFile::link(dir.filePath("ttyUSB1"), dir.filePath("by-id/usb-inna-sonda")));
        // The device is given by a detour through by-id/.., so the match cannot rest on how the
        // path is spelled.
        const QString said = PortDescription::of(dir.filePath("by-id/../ttyUSB0"), dir.filePath("by-id"));
        QVERIFY2(said.contains(probe) && !said.contains("inna"), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestLinux)
#include "tst_linux.moc"
