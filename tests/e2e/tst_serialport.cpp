/*
 * Tests QtSerialPortService on a pseudo-terminal served by ModuleSimulator. init starts the
 * simulator and names COM 3 as its slave path through PortNaming, then selects 3, so the port
 * opens the simulator's line. cleanup deletes the port before the simulator. The tests cover
 * opening and closing once each, byte counts from triggerAvail taken by getChar, the kQueueSize
 * limit in both directions, a simulated USB adapter's latency, the control server, which
 * QSerialPort errors count as a lost device, and a hang-up.
 */
#include "ControlServer.h"
#include "ModuleSimulator.h"
#include "QtSerialPortService.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// The real port service on a pseudo-terminal: what the link engine relies on.
class TestSerialPort : public QObject {
    Q_OBJECT
private:
    ModuleSimulator *sim = nullptr;
    QtSerialPortService *port = nullptr;

private slots:
    void init()
    {
        sim = new ModuleSimulator;
        QVERIFY(sim->start());
        // COM 3 is the only name known to this PortNaming.
        port = new QtSerialPortService(PortNaming({{3, sim->slavePath()}}));
        port->setComNumber(3);
    }
    void cleanup()
    {
        delete port;
        delete sim;
    }

    void opensAndClosesWithOneEventEach()
    {
        QSignalSpy opened(port, &SerialPort::portOpened);
        QSignalSpy closed(port, &SerialPort::portClosed);
        port->open(); // 7E1 on a pseudo-terminal must not count as a failure
        QVERIFY(port->isOpen());
        // A second open emits nothing further, as the count of 1 shows.
        port->open();
        QCOMPARE(opened.count(), 1);
        port->setComNumber(7); // ignored while open
        QCOMPARE(int(port->comNumber()), 3);
        port->close();
        // A second close emits no second portClosed.
        port->close();
        QVERIFY(!port->isOpen());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!port->charReady());
        // With nothing queued, getChar returns '\0'.
        QCOMPARE(port->getChar(), '\0');
    }

    void countedBytesAreTakenOneByOne()
    {
        port->open();
        QSignalSpy avail(port, &SerialPort::triggerAvail);
        // triggerAvail carries the queued count as a quint16. QTRY is used because the five bytes
        // may arrive in more than one piece, so only the last emission has to reach 5.
        sim->inject("12345");
        QTRY_VERIFY(!avail.isEmpty());
        QTRY_COMPARE(avail.last().at(0).value<quint16>(), quint16(5));
        QByteArray got;
        for (int i = 0; i < 5; ++i)
            got += port->getChar();
        QCOMPARE(got, QByteArray("12345"));
        QVERIFY(!port->charReady());
        // Once the queue is drained, a new byte makes charReady true again.
        sim->inject("6");
        QTRY_VERIFY(port->charReady());
    }

    void aBlockLargerThanTheQueueIsRefusedWhole()
    {
        port->open();
        try {
            // One byte over kQueueSize throws SerialPortError, and none of the block goes out: the
            // only request the simulator then sees is GE0.
            port->putString(QByteArray(SerialPort::kQueueSize + 1, 'x'));
            QFAIL("an oversized block was queued");
        } catch (const SerialPortError &e) {
            QCOMPARE(e.message(), QStringLiteral("Output buffer too small for block"));
        }
        port->putString("\x01GE0\x02\x04");
        QTRY_COMPARE(sim->requestCodes(), QList<QByteArray>{"GE0"});
    }

    void theReceiveQueueIsBounded()
    {
        port->open();
        QSignalSpy avail(port, &SerialPort::triggerAvail);
        // Nobody reads: the queue keeps the newest 4096 bytes and no more.
        for (int i = 0; i < 5; ++i)
            sim->inject(QByteArray(2000, char('a' + i)));
        // Before any emission this compares 0, so the wait goes on until the last count reaches
        // kQueueSize.
        QTRY_COMPARE(avail.isEmpty() ? 0 : int(avail.last().at(0).value<quint16>()), SerialPort::kQueueSize);
        QTRY_COMPARE(sim->pendingOutput(), 0); // all of it is on the line
        // This gives the last bytes on the line time to reach the queue before it is drained.
        QTest::qWait(100);
        QByteArray got;
        while (port->charReady())
            got += port->getChar();
        QCOMPARE(got.size(), SerialPort::kQueueSize);
        // The newest bytes are kept: the queue ends with the whole last block of 'e'.
        QVERIFY(got.endsWith(QByteArray(2000, 'e')));
    }

    // The simulator's USB adapter hands over what it holds when its timer runs out or 62 bytes wait.
    void anAdapterHoldsBytesUntilItsTimerOrAFullPacket_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("atOnce");
        QTest::addColumn<bool>("later"); // after the timer ran out for a byte before them
        QTest::newRow("fewer than a packet: at the timer") << 5 << 0 << false;
        QTest::newRow("more than a packet: the packet at once, the rest at the timer") << 70 << 62 << false;
        QTest::newRow("after the timer ran out: at a timer of their own") << 5 << 0 << true;
    }
    void anAdapterHoldsBytesUntilItsTimerOrAFullPacket()
    {
        QFETCH(int, bytes);
        QFETCH(int, atOnce);
        QFETCH(bool, later);
        // The latency is 1500 ms. The check that at least 1400 ms have passed leaves slack for
        // timing.
        sim->setAdapterLatency(1500);
        port->open(); // a pseudo-terminal refuses low latency: it opens and runs as before
        QVERIFY2(port->adapterNote().contains("nie pozwala"), qPrintable(port->adapterNote()));
        QByteArray got;
        // Drains everything ready into got and returns the total taken so far.
        const auto take = [&] {
            while (port->charReady())
                got += port->getChar();
            return got.size();
        };
        // One byte is injected and taken first, so the measured bytes start after that byte's
        // timer has already run out.
        if (later) {
            sim->inject("y");
            QTRY_COMPARE_WITH_TIMEOUT(take(), 1, 5000);
            got.clear();
        }
        QElapsedTimer clock;
        clock.start();
        sim->inject(QByteArray(bytes, 'x'));
        // After 300 ms, only whole packets may be present. With 70 bytes, 62 arrive at once and 8
        // wait for the timer. With 5 bytes, none arrive.
        QTest::qWait(300);
        QCOMPARE(take(), atOnce);
        QTRY_COMPARE_WITH_TIMEOUT(take(), bytes, 5000);
        QVERIFY(clock.elapsed() >= 1400);
    }

    // The Windows tests' simulator does what its control port is told.
    void theControlPortSetsTheSimulator_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("echoed");
        QTest::newRow("echo on") << QByteArray("echo 1") << QByteArray("ok") << true;
        QTest::newRow("echo off") << QByteArray("echo 0") << QByteArray("ok") << false;
        QTest::newRow("a malformed one") << QByteArray("echo tak") << QByteArray("err malformed: echo tak") << false;
    }
    void theControlPortSetsTheSimulator()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, answer);
        QFETCH(bool, echoed);
        QTemporaryDir dir;
        // The server offers a line at the "sonda" path in the temporary folder. server.port()
        // gives the TCP port it listens on.
        ControlServer server(dir.filePath("sonda"));
        QString error;
        QVERIFY2(server.listen(0, &error), qPrintable(error));
        QTcpSocket control;
        control.connectToHost(QHostAddress::LocalHost, server.port());
        control.write(command + '\n');
        QTRY_VERIFY(control.canReadLine());
        // The trimmed answer line is "ok", or an error that repeats the malformed command.
        QCOMPARE(control.readLine().trimmed(), answer);
        // COM 5 names the control server's line, so the port talks to the simulator the command
        // has just set.
        QtSerialPortService line(PortNaming({{5, dir.filePath("sonda")}}));
        line.setComNumber(5);
        line.open();
        const QByteArray request("\x01GE0\x02\x04");
        line.putString(request);
        QByteArray got;
        // Each try appends at most one byte, until the answer ends with ")\x04". With echo on, the
        // request comes back first, ahead of the answer.
        QTRY_VERIFY((got += line.charReady() ? QByteArray(1, line.getChar()) : QByteArray()).endsWith(")\x04"));
        QCOMPARE(got.startsWith(request), echoed);
    }

    void everyErrorWhileOpenIsALoss_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("loss");
        using E = QSerialPort;
        // Each of these errors, reported while open, must emit deviceLost exactly once. A timeout
        // and an unsupported operation must not.
        for (const auto error : {E::PermissionError, E::DeviceNotFoundError, E::ResourceError, E::ReadError,
                                 E::WriteError, E::NotOpenError, E::OpenError, E::UnknownError})
            QTest::newRow(qPrintable(QString::number(error))) << int(error) << true;
        QTest::newRow("timeout") << int(E::TimeoutError) << false;
        QTest::newRow("unsupported (a pseudo-terminal's modem lines)") << int(E::UnsupportedOperationError) << false;
    }
    void everyErrorWhileOpenIsALoss()
    {
        QFETCH(int, error);
        QFETCH(bool, loss);
        port->open();
        QSignalSpy lost(port, &SerialPort::deviceLost);
        // The inner QSerialPort's signal is emitted directly, as if the device had reported the
        // error.
        emit port->findChild<QSerialPort *>()->errorOccurred(QSerialPort::SerialPortError(error));
        QCoreApplication::processEvents(); // the loss is told from the event loop
        QCOMPARE(lost.count(), int(loss));
        // For these two errors, the loss message asks whether the probe is connected.
        if (error == QSerialPort::PermissionError ||
            error == QSerialPort::DeviceNotFoundError) // Windows: a pulled probe
            QVERIFY(lost.value(0).value(0).toString().contains(QStringLiteral("czy sonda jest podłączona?")));
    }

    void aHangUpIsReportedOnceAndThePortStaysLogicallyOpen()
    {
        port->open();
        QSignalSpy lost(port, &SerialPort::deviceLost);
        QSignalSpy closed(port, &SerialPort::portClosed);
        // After the hang-up, deviceLost comes once and not again within the following 200 ms. The
        // port still counts as open until close(), which emits portClosed once.
        sim->hangUp();
        QTRY_COMPARE(lost.count(), 1);
        QTest::qWait(200);
        QCOMPARE(lost.count(), 1);
        QVERIFY(port->isOpen());
        QVERIFY(!port->charReady());
        port->putString("\x01G00\x02\x04"); // goes nowhere, throws nothing
        port->close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!port->isOpen());
    }
};

// No GUI is needed, only an event loop for the port's signals.
QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
