/*
 * Backs TestSimulator with a ModuleSimulator that lives in the test's own process. The Backend
 * owns that simulator, each setter and query forwards one call to it, and its answered signal is
 * relayed as the wrapper's own. The window is told COM 4, and portsLine maps that number to the
 * simulator's slave device path, so a test writes that line into [PORTS] before the window reads
 * its settings. setIdentity also updates the local ModuleModel that model() returns.
 */
#include "TestSimulator.h"

#include "ModuleSimulator.h"

struct TestSimulator::Backend {
    ModuleSimulator sim;
};

TestSimulator::TestSimulator() : m_backend(std::make_unique<Backend>())
{
    // Relayed once here, so listeners connect to TestSimulator and never touch the backend.
    connect(&m_backend->sim, &ModuleSimulator::answered, this, &TestSimulator::answered);
}

TestSimulator::~TestSimulator() = default;

bool TestSimulator::start(QString *error)
{
    return m_backend->sim.start(error);
}

int TestSimulator::comNumber() const
{
    // A fixed number: portsLine() pairs it with the simulator's device, so the settings file, not
    // the system, resolves COM 4.
    return 4;
}

QByteArray TestSimulator::portsLine() const
{
    // With a slave side at /dev/pts/5 this gives "COM4=/dev/pts/5"; toLocal8Bit turns the path
    // into bytes for the file.
    return "COM4=" + m_backend->sim.slavePath().toLocal8Bit();
}

void TestSimulator::setIdentity(Family family, const QByteArray &version)
{
    // The model is set beside the simulator so that model() answers without asking it; setting
    // only one would leave the two disagreeing about the identity.
    m_model.setIdentity(family, version);
    m_backend->sim.setIdentity(family, version);
}

// One line a command.
// clang-format off
void TestSimulator::setEcho(bool on) { m_backend->sim.setEcho(on); }
void TestSimulator::setHalfDuplex(bool on) { m_backend->sim.setHalfDuplex(on); }
void TestSimulator::setBaudRate(int baud) { m_backend->sim.setBaudRate(baud); }
void TestSimulator::setLatency(int ms) { m_backend->sim.setLatency(ms); }
void TestSimulator::setAdapterLatency(int ms) { m_backend->sim.setAdapterLatency(ms); }
void TestSimulator::setSplit(int pieceSize, int gapMs) { m_backend->sim.setSplit(pieceSize, gapMs); }
void TestSimulator::setNoise(const QByteArray &bytes) { m_backend->sim.setNoise(bytes); }
void TestSimulator::setSilentAfter(int requests) { m_backend->sim.setSilentAfter(requests); }
void TestSimulator::setHangUpAfter(int requests) { m_backend->sim.setHangUpAfter(requests); }
void TestSimulator::answerWithPrevious(const QByteArray &code) { m_backend->sim.answerWithPrevious(code); }
void TestSimulator::setStoreDifferently(const QByteArray &code) { m_backend->sim.setStoreDifferently(code); }
void TestSimulator::inject(const QByteArray &bytes) { m_backend->sim.inject(bytes); }
void TestSimulator::hangUp() { m_backend->sim.hangUp(); }
QList<QByteArray> TestSimulator::requestCodes() const { return m_backend->sim.requestCodes(); }
void TestSimulator::clearLog() { m_backend->sim.clearLog(); }
QByteArray TestSimulator::reg(const QByteArray &code) const { return m_backend->sim.reg(code); }
int TestSimulator::pendingOutput() const { return m_backend->sim.pendingOutput(); }
int TestSimulator::lostRequests() const { return m_backend->sim.lostRequests(); }
// clang-format on

QList<TestSimulator::Frame> TestSimulator::log() const
{
    QList<Frame> out;
    // Copies each simulator frame field by field into the test's Frame, keeping the simulator's
    // order.
    for (const ModuleSimulator::Frame &f : m_backend->sim.log())
        out.append({f.received, f.bytes, f.ms, f.lost});
    return out;
}
void TestSimulator::setRegister(const QByteArray &code, const QByteArray &payload) { m_backend->sim.setRegister(code, payload); }
