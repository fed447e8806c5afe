/*
 * Backs TestSimulator with a TCP connection to a simulator that runs as its own process, on
 * localhost at the port read from VESKOR_MODSIM_CONTROL. Each setter and query becomes one text
 * command that Backend::ask sends and then waits on until an "ok" line, whose remainder it
 * returns. "answered CODE" lines that arrive meanwhile are re-emitted as answered, and any other
 * line, or ten seconds without a reply, ends the run with qFatal. Bytes travel as hex, flags as
 * 0/1 and numbers in decimal. The COM number is fixed at 9 and portsLine is empty.
 */
#include "TestSimulator.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

// The Linux simulator's control port, one command a line; "answered CODE" lines
// come in between as the module answers.
struct TestSimulator::Backend {
    QTcpSocket socket;

    // Connects on the first command, so constructing TestSimulator needs no running simulator; a
    // connection not made within five seconds ends the run.
    QByteArray ask(TestSimulator *owner, const QByteArray &command)
    {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            socket.connectToHost(QHostAddress::LocalHost, qEnvironmentVariableIntValue("VESKOR_MODSIM_CONTROL"));
            if (!socket.waitForConnected(5000))
                qFatal("no simulator on the control port: %s", qPrintable(socket.errorString()));
        }
        // The newline ends the command: the control port takes one command a line.
        socket.write(command + '\n');
        // One deadline covers the whole exchange, so a stream of answered lines cannot stretch the
        // wait past ten seconds.
        const QDeadlineTimer deadline(10000);
        for (;;) {
            while (socket.canReadLine()) {
                const QByteArray line = socket.readLine().trimmed();
                // The code starts after the nine characters of "answered ".
                if (line.startsWith("answered "))
                    emit owner->answered(line.mid(9));
                else if (line.startsWith("ok"))
                    return line.mid(3);
                else
                    qFatal("simulator: %s for %s", line.constData(), command.constData());
            }
            // waitForReadyRead gets only the time left. The readyRead it raises also runs the
            // constructor's handler, which may take answered lines off the front first, so ask
            // sees only what that handler leaves.
            if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
                qFatal("the simulator does not answer %s", command.constData());
        }
    }
    // A const overload for the const queries such as reg and log; the casts let them share the
    // socket, whose reads and writes change it.
    QByteArray ask(const TestSimulator *owner, const QByteArray &command) const
    {
        return const_cast<Backend *>(this)->ask(const_cast<TestSimulator *>(owner), command);
    }
};

TestSimulator::TestSimulator() : m_backend(std::make_unique<Backend>())
{
    // What the module tells between the test's own questions.
    connect(&m_backend->socket, &QTcpSocket::readyRead, this, [this] {
        // Takes answered lines only from the front of the buffer; at the first other line it stops
        // and leaves it for the ask that waits for its ok.
        while (m_backend->socket.canReadLine()) {
            // peek leaves the bytes in the buffer, so an ok meant for ask is never taken here; 256
            // bytes are more than enough to see the prefix.
            const QByteArray line = m_backend->socket.peek(256);
            if (!line.startsWith("answered "))
                return;
            emit answered(m_backend->socket.readLine().trimmed().mid(9));
        }
    });
}

TestSimulator::~TestSimulator() = default;

bool TestSimulator::start(QString *)
{
    // reset makes the simulator a fresh module again. Any failure ends the run inside ask, so
    // there is never anything to put in error, and true is returned.
    m_backend->ask(this, "reset");
    return true;
}

int TestSimulator::comNumber() const
{
    return 9; // Wine's COM9, the simulator's pseudo-terminal
}

QByteArray TestSimulator::portsLine() const
{
    // Empty: no [PORTS] line is written, because COM 9 already reaches the simulator's
    // pseudo-terminal.
    return {};
}

namespace {
// Any family other than the two RW5 ones is sent as mkv.
QByteArray familyName(ModuleModel::Family family)
{
    switch (family) {
    case ModuleModel::Family::RW5GSM:
        return "rw5gsm";
    case ModuleModel::Family::RW5SMS:
        return "rw5sms";
    default:
        return "mkv";
    }
}
QByteArray flag(bool on)
{
    return on ? "1" : "0";
}
QByteArray number(int n)
{
    return QByteArray::number(n);
}
} // namespace

void TestSimulator::setIdentity(Family family, const QByteArray &version)
{
    m_model.setIdentity(family, version);
    // For example, RW5GSM with version "1.03" sends "identity rw5gsm 1.03".
    m_backend->ask(this, "identity " + familyName(family) + ' ' + version);
}

// One line a command.
// clang-format off
void TestSimulator::setEcho(bool on) { m_backend->ask(this, "echo " + flag(on)); }
void TestSimulator::setHalfDuplex(bool on) { m_backend->ask(this, "halfduplex " + flag(on)); }
void TestSimulator::setBaudRate(int baud) { m_backend->ask(this, "baud " + number(baud)); }
void TestSimulator::setLatency(int ms) { m_backend->ask(this, "latency " + number(ms)); }
void TestSimulator::setAdapterLatency(int ms) { m_backend->ask(this, "adapterlatency " + number(ms)); }
void TestSimulator::setSplit(int pieceSize, int gapMs) { m_backend->ask(this, "split " + number(pieceSize) + ' ' + number(gapMs)); }
void TestSimulator::setNoise(const QByteArray &bytes) { m_backend->ask(this, "noise " + bytes.toHex()); }
void TestSimulator::setSilentAfter(int requests) { m_backend->ask(this, "silentafter " + number(requests)); }
void TestSimulator::setHangUpAfter(int requests) { m_backend->ask(this, "hangupafter " + number(requests)); }
void TestSimulator::answerWithPrevious(const QByteArray &code) { m_backend->ask(this, "previous " + code); }
void TestSimulator::setStoreDifferently(const QByteArray &code) { m_backend->ask(this, "differ " + code); }
void TestSimulator::inject(const QByteArray &bytes) { m_backend->ask(this, "inject " + bytes.toHex()); }
void TestSimulator::hangUp() { m_backend->ask(this, "hangup"); }
void TestSimulator::clearLog() { m_backend->ask(this, "clearlog"); }
// clang-format on

QList<QByteArray> TestSimulator::requestCodes() const
{
    const QByteArray codes = m_backend->ask(this, "codes");
    // Codes come back space-separated. An empty reply gives an empty list, where split would give
    // one empty code.
    return codes.isEmpty() ? QList<QByteArray>() : codes.split(' ');
}

QByteArray TestSimulator::reg(const QByteArray &code) const
{
    // The register comes back as hex and is decoded to its bytes.
    return QByteArray::fromHex(m_backend->ask(this, "reg " + code));
}

int TestSimulator::pendingOutput() const
{
    return m_backend->ask(this, "pending").toInt();
}
int TestSimulator::lostRequests() const
{
    return m_backend->ask(this, "lost").toInt();
}

QList<TestSimulator::Frame> TestSimulator::log() const
{
    QList<Frame> out;
    const QByteArray all = m_backend->ask(this, "log");
    // Entries are space-separated, each holding four comma-separated fields: direction, time in
    // ms, lost flag and hex bytes. An entry with another field count is skipped, such as the
    // single empty one an empty log splits into.
    for (const QByteArray &entry : all.split(' ')) {
        const QList<QByteArray> f = entry.split(',');
        if (f.size() == 4)
            out.append({f[0] == "r", QByteArray::fromHex(f[3]), f[1].toDouble(), f[2] == "1"});
    }
    return out;
}
void TestSimulator::setRegister(const QByteArray &code, const QByteArray &payload)
{
    // The payload goes as hex, so any byte, a space or newline too, survives the line-based
    // protocol.
    m_backend->ask(this, "setreg " + code + ' ' + payload.toHex());
}
