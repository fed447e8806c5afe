#pragma once

#include "CliSession.h"

#include <QStringList>

// A workshop's batch: one template written to one module after another on the
// probe, each identified, named by its serial number, written, verified,
// journaled and given its protocol, with a line and the bell. The module left on
// the probe is never written twice; a module that fails, is refused or refuses the
// template is counted as failed and the batch waits for the next; a probe pulled
// out is waited for.
class CliBatch {
public:
    CliBatch(CliSession &session, QString protocols) : m_session(session), m_protocols(std::move(protocols)) {}

    // count 0 goes on until interrupted. Status 0 when every module verified (and
    // at least one did), 6 when one's protocol could not be written, else 4.
    int run(const QString &file, int count);

private:
    // Waits for the port to open again after the probe was pulled; false when interrupted.
    bool reopen();
    // One module met on the probe: refused, written or failed.
    void record(const QString &serial, bool ok, const QString &result, Journal::Result word, const QString &detail);
    // The module on the probe is the one just done, unless the probe was lifted since.
    bool sameAsLast(const QString &key) const;
    void nextModule();

    CliSession &m_session;
    QString m_protocols;
    int m_written = 0;
    QStringList m_failed;
    bool m_protocolMissing = false;
    QString m_last; // the last module met: its serial number, or its identity when refused
};
