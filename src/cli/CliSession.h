#pragma once

#include "EditorSnapshot.h"
#include "Journal.h"
#include "LineLog.h"
#include "LinkEngine.h"
#include "LinkHost.h"
#include "PortNaming.h"
#include "QtSerialPortService.h"
#include "RecordStore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// One run of the command line: the window's link engine, sequences and checks
// behind a host that prints instead of showing. Reads, writes (and verifies) or
// compares one module, then ends with the exit status the user's scripts test.
// A batch (CliBatch) drives the same steps module after module.
class CliSession : public QObject, public LinkHost, public LineObserver {
    Q_OBJECT
public:
    enum Exit {
        Success = 0,
        Usage = 1,
        FileRefused = 2,
        ModuleRefused = 3,
        LineLost = 4,
        PortUnavailable = 5,
        ReportMissing = 6 // written and verified, but the protocol asked for is not on disk
    };
    enum class Command { Read, Write, Compare };
    // Where the session is with its module: what a signal or a lost line interrupts.
    enum class Step { Closed, Identifying, Identified, ReadingSerial, Writing, Verifying, Reading, Done };
    // How a step with the module ended.
    enum class Outcome {
        Done,           // identified, serial number read, written and verified, read
        Refused,        // old firmware, or a template the module's rules refuse
        Silent,         // no progress within the idle time
        LineLost,       // port closed under the session: a probe pulled, a hang-up
        Interrupted,    // SIGINT/SIGTERM (a write: the second one)
        Mismatch,       // the verification read back something else
        AnotherModule   // the verification read another module's serial number
    };

    // portEntry is the port list's "COM n" that naming maps to the device;
    // portName is how the technician named it.
    CliSession(const PortNaming &naming, QString portEntry, QString portName, QString logFile, int idleMs,
               QString journalFile);

    // The file is read for Write and Compare, written for Read.
    int run(Command command, const QString &file);

    // After a verified write, its protocol goes to path (none when empty).
    void setReport(QString path, QString technician)
    {
        m_report = std::move(path);
        m_technician = std::move(technician);
    }
    // SIGINT or SIGTERM: anything but a write stops at once; a write is finished
    // and verified unless a second one comes. The port is closed either way.
    void interrupt(int signal);

    // LineObserver: the log's, and whether the line answers while polled.
    void sent(const QByteArray &frame) override;
    void received(const QByteArray &bytes) override;

    // LinkHost
    void setStatus(const QString &text) override;
    void setButtonEnabled(Button, bool) override {}
    void setPolaczCaption(const QString &) override {}
    QString selectedPortEntry() const override { return m_portEntry; }
    void showMessage(Message kind, const QString &text) override;
    void closeWindow() override {}
    TUstawienie &ustawienie() override { return m_settings; }
    TUstawienie &odczytanie() override { return m_readBack; }
    bool validateConfiguration() override;
    void showConfiguration() override;
    void showVerificationResult(bool success) override;

    // ---- the steps, for run() and for a batch ----
    void startLog();
    bool loadFile(const QString &file, TUstawienie &into);
    // Opens the port and starts identification; false (said, unless quiet) when it cannot be opened.
    bool openPort(bool quiet = false);
    void closePort();
    bool isOpen() const { return m_port.isOpen(); }
    // Waits for the module to be identified and accepted.
    Outcome identify(int timeoutMs);
    // The module's serial number (G00), before anything is written to it.
    // timeoutMs 0: the idle time. An empty serial number refuses the module.
    Outcome readSerial(int timeoutMs = 0);
    // Writes what into the identified module and verifies it; the outcome is said
    // on stdout (a write that started and did not verify with how far it got).
    Outcome writeModule(const TUstawienie &what);
    // Starts a journal row of one operation on file.
    void beginEntry(const QString &operation, const QString &file);
    // The journal's row of this operation: one of its result words and what happened in detail.
    void journal(Journal::Result result, const QString &detail);
    bool writeProtocol(const QString &path);
    // The message of the last refusal or error, as printed.
    QString lastMessage() const { return m_lastMessage; }
    QString serial() const { return m_serial; }
    QString moduleName() const { return m_engine.moduleName(); }
    // What the batch's line and the output say of a write's outcome.
    QString writeResult(Outcome outcome) const;
    // The journal's word for a write's outcome, and its detail.
    static Journal::Result resultOf(Outcome outcome);
    QString detailOf(Outcome outcome) const;
    // The line was silent for 2 s or more while the program polled it (the probe
    // lifted) since clearSilence().
    bool wasSilent() const { return m_silent; }
    void clearSilence();
    // The line gave no answer while asked (a serial number's request): as the probe lifted.
    void markSilent() { m_silent = true; }
    bool stopped() const { return m_stopped; }
    int signalNumber() const { return m_signal; }
    QString portLabel() const;
    QDateTime entryStart() const { return m_entry.start; }
    static QString signalName(int signal);
    // A batch prints a refused module's message on its own line, once.
    void setQuietRefusals(bool quiet) { m_quietRefusals = quiet; }
    // Notes how the run ended in the log and closes the port.
    void endLog(const QString &ending);
    // Runs the event loop for ms, unless interrupted.
    void pause(int ms);

private:
    ModuleTraits traits(bool sendsPassword) const;
    // Runs the event loop until done() or the step fails (idle, port closed, stopped).
    Outcome waitFor(const std::function<bool()> &done, int idleTimeoutMs);
    // Ends the run: the port closed, the log's ending, the journal's row (result, else the ending).
    int finish(int exit, const QString &ending, Journal::Result result, const QString &detail = QString());
    // A run that ended before anything was written.
    int failed(Outcome outcome);
    int write(const TUstawienie &fromFile);
    bool saveRead(const QString &file);
    // Whether a read's file can be written, said before the module is touched.
    bool canSave(const QString &file);
    QString partialWrite() const;

    QtSerialPortService m_port;
    // The adapter's latency goes into the log before the engine, connected after
    // this, sends the first request.
    QMetaObject::Connection m_adapterNote;
    LinkEngine m_engine;
    QString m_portEntry;
    QString m_portName;
    QString m_logFile;
    int m_idleMs;
    LineLog m_log;
    TUstawienie m_settings = emptyConfiguration();
    TUstawienie m_readBack = emptyConfiguration();
    QEventLoop m_loop;
    QTimer m_idle;
    QString m_lastStatus;
    QString m_lastMessage;
    Step m_step = Step::Closed;
    Step m_reached = Step::Closed; // where the last write got before it ended
    bool m_quietRefusals = false;
    bool m_refused = false;     // the module or the template refused in this step
    bool m_verifiedOk = false;
    bool m_lineLost = false;
    bool m_opening = false;
    bool m_quietOpen = false;   // a batch retrying a pulled probe: no status every second
    QString m_openFailure;      // the engine's message of a failed open
    int m_writeStep = 0;        // the write's step in flight, of m_writeSteps
    int m_writeSteps = 0;
    QString m_serial;           // read from the module this write or read is about
    int m_interrupts = 0;
    bool m_stopped = false;
    int m_signal = 0;           // the last interruption's
    Journal m_journal;
    RecordStore m_store;    // every session, until the central database has it
    QString m_protocolPath; // this session's protocol, once written
    Journal::Entry m_entry;
    QElapsedTimer m_clock;
    QString m_report;
    QString m_technician;
    // Requests sent since the line last answered, and since when.
    int m_unanswered = 0;
    QElapsedTimer m_unansweredSince;
    bool m_silent = false;
};
