/*
 * Writes one loaded template to one module after another through a shared CliSession. The port is
 * opened once. Each pass then identifies the module on the probe, reads its serial number, and
 * skips it if it is the module just handled; otherwise it writes, verifies, saves the protocol and
 * journals the module. m_last and the session's silence flag together decide whether the module on
 * the probe is a new one. After each module the port is closed and reopened so identification
 * starts afresh. The loop ends on a stop, on a signal, or once count modules have been recorded.
 */
#include "CliBatch.h"

#include "Console.h"
#include "ProtocolReport.h"

#include <QFileInfo>

namespace {
// Identification waits a whole day (86,400,000 ms, which fits in an int), so an idle batch simply
// waits for the next module.
constexpr int kForever = 24 * 3600 * 1000;
// Pause between attempts to reopen the port, and before a module left on the probe is looked at
// again.
constexpr int kRetryMs = 1000;
constexpr int kSerialMs = 3000;
} // namespace

// An empty m_last never matches, so the first module is always new. For example, after serial "A"
// is written with the probe left on, "A" is read again and skipped; once the probe is lifted,
// markSilent makes this false, and "A" put back is written again.
bool CliBatch::sameAsLast(const QString &key) const
{
    return !m_last.isEmpty() && key == m_last && !m_session.wasSilent();
}

void CliBatch::nextModule()
{
    // Identification starts again with the port; the module on the probe answers at once.
    m_session.closePort();
    // Opened quietly, so a failure prints nothing here; the next pass sees the port closed and
    // calls reopen.
    m_session.openPort(true);
}

// Tries to open the port once per kRetryMs until it succeeds or the session stops. The failure is
// printed only once, and the recovery only if a failure was printed. A full stop is added only
// when the session's message lacks one.
bool CliBatch::reopen()
{
    bool said = false;
    while (!m_session.stopped()) {
        if (m_session.openPort(true)) {
            if (said)
                printLine(stdout, QStringLiteral("Port %1 znów dostępny.").arg(m_session.portLabel()));
            return true;
        }
        if (!said) // once, not every second
            printLine(stdout, QStringLiteral("Błąd: %1%2 Ponawiam co sekundę; Ctrl+C kończy.")
                                  .arg(m_session.lastMessage(),
                                       m_session.lastMessage().endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")));
        said = true;
        m_session.pause(kRetryMs);
    }
    return false;
}

// Journals the row and prints one line, with "?" for a module that gave no serial. It counts the
// module as written, or as failed under its serial, so refusals count towards --count as well.
void CliBatch::record(const QString &serial, bool ok, const QString &result, Journal::Result word,
                      const QString &detail)
{
    m_session.journal(word, detail);
    printLine(stdout, (serial.isEmpty() ? QStringLiteral("?") : serial) + QStringLiteral("  ") +
                          (ok ? QStringLiteral("zapisany i zweryfikowany") : result));
    std::fputc('\a', stderr); // the bell: the next module, please
    std::fflush(stderr);
    if (ok)
        ++m_written;
    else
        m_failed << (serial.isEmpty() ? QStringLiteral("?") : serial);
}

int CliBatch::run(const QString &file, int count)
{
    // The log starts before the file is loaded, so a refused file is still the log's note.
    m_session.startLog();
    TUstawienie fromFile = emptyConfiguration();
    if (!m_session.loadFile(file, fromFile)) {
        m_session.endLog(m_session.lastMessage());
        return CliSession::FileRefused;
    }
    // Refusals are not printed by the session; record prints them once, on the module's own line.
    m_session.setQuietRefusals(true);
    m_session.beginEntry(QStringLiteral("zapis"), file);
    if (!m_session.openPort()) { // a row, as a single write leaves
        m_session.journal(Journal::Result::PortUnavailable, m_session.lastMessage());
        m_session.endLog(m_session.lastMessage());
        return CliSession::PortUnavailable;
    }
    // With count 3, two written plus one failed ends the loop. A first Ctrl+C during a write does
    // not stop the session, so the signal number ends the batch after that write.
    while (!m_session.stopped() && !m_session.signalNumber() && (count == 0 || m_written + m_failed.size() < count)) {
        if (!m_session.isOpen() && !reopen())
            break;
        const CliSession::Outcome identified = m_session.identify(kForever);
        // Restarted so that the row's start time and duration belong to the module now on the
        // probe.
        m_session.beginEntry(QStringLiteral("zapis"), file); // the module is here now
        if (identified == CliSession::Outcome::Refused) { // an old firmware: said once per module
            // The key includes the module name, so each refused module is reported once until the
            // probe is lifted.
            const QString key = QStringLiteral("odrzucony ") + m_session.moduleName();
            if (!sameAsLast(key)) {
                m_session.clearSilence();
                m_last = key;
                record(QString(), false, m_session.lastMessage(), Journal::Result::ModuleRefused,
                       m_session.lastMessage());
            }
            m_session.pause(kRetryMs);
            nextModule();
            continue;
        }
        // Asked briefly: a probe lifted while it is asked shows as silence, as when polled.
        const CliSession::Outcome named =
            identified == CliSession::Outcome::Done ? m_session.readSerial(kSerialMs) : identified;
        // A module that gives no serial is reported once, under a fixed key, until silence clears
        // it.
        if (named == CliSession::Outcome::Refused && !sameAsLast(QStringLiteral("bez numeru"))) {
            m_session.clearSilence();
            m_last = QStringLiteral("bez numeru");
            record(QString(), false, m_session.lastMessage(), Journal::Result::ModuleRefused, m_session.lastMessage());
        }
        // Silence while the serial is read means the probe was lifted, so the next module is never
        // taken for the last one.
        if (named == CliSession::Outcome::Silent)
            m_session.markSilent();
        if (named != CliSession::Outcome::Done) {
            if (named == CliSession::Outcome::Refused)
                m_session.pause(kRetryMs); // it stays on the probe: looked at again in a second
            if (!m_session.stopped() && m_session.isOpen())
                nextModule(); // gone before it was named: nothing was written
            continue;
        }
        if (sameAsLast(m_session.serial())) { // the probe never left it
            m_session.pause(kRetryMs);
            if (!m_session.stopped())
                nextModule();
            continue;
        }
        // A new module: silence is cleared so that only a later lift lets this serial be written
        // again.
        m_session.clearSilence();
        m_last = m_session.serial();
        const CliSession::Outcome outcome = m_session.writeModule(fromFile);
        const bool ok = outcome == CliSession::Outcome::Done;
        bool written = true;
        // The protocol is written before record, because the session's journal attaches the PDF
        // named by the last written protocol.
        if (ok) // before its row, which names it
            written = m_session.writeProtocol(m_protocols + QLatin1Char('/') +
                                              ProtocolReport::fileName(m_session.serial(), m_session.entryStart()));
        record(m_session.serial(), ok, m_session.writeResult(outcome), CliSession::resultOf(outcome),
               written ? m_session.detailOf(outcome) : QStringLiteral("protokołu nie zapisano"));
        if (!written) {
            printLine(stdout, m_session.serial() + QStringLiteral("  protokołu nie zapisano"));
            m_protocolMissing = true;
        }
        const bool more = count == 0 || m_written + m_failed.size() < count;
        if (more && !m_session.stopped() && !m_session.signalNumber() && m_session.isOpen())
            nextModule();
    }
    printLine(stdout, QStringLiteral("Zapisane i zweryfikowane: %1, nieudane: %2%3")
                          .arg(m_written)
                          .arg(m_failed.size())
                          .arg(m_failed.isEmpty() ? QString()
                                                  : QStringLiteral(" (") + m_failed.join(QStringLiteral(", ")) + ')'));
    // Ctrl+C is how a batch ends: its status is the batch's.
    m_session.endLog(m_session.signalNumber()
                         ? QStringLiteral("partia zakończona (%1)").arg(CliSession::signalName(m_session.signalNumber()))
                         : QStringLiteral("partia zakończona"));
    // Exit 4 when any module failed or none was written; otherwise 6 if some protocol is missing,
    // else 0.
    if (!m_failed.isEmpty() || m_written == 0)
        return CliSession::LineLost;
    return m_protocolMissing ? CliSession::ReportMissing : CliSession::Success;
}
