#include "CentralSender.h"

#include "CentralDatabase.h"
#include "RecordStore.h"

CentralSender::CentralSender(QString connectionString, QString storePath, bool sendsProtocols)
    : m_connectionString(std::move(connectionString)), m_storePath(std::move(storePath)), m_sendsProtocols(sendsProtocols)
{
    m_again.setSingleShot(true);
    connect(&m_again, &QTimer::timeout, this, &CentralSender::send);
}

CentralSender::~CentralSender() = default;

void CentralSender::send()
{
    if (!m_store) {
        m_store = std::make_unique<RecordStore>(m_storePath);
        m_central = std::make_unique<CentralDatabase>(m_connectionString);
        m_central->setSendsProtocols(m_sendsProtocols);
    }
    // A few seconds at most, so that closing the window never waits long for a send.
    const CentralDatabase::Sent result = m_central->sendWaiting(*m_store, 3000);
    if (result.waiting > 0)
        m_again.start(result.reached ? 2000 : 60000);
    else
        m_again.stop();
    emit sent(result.sent, result.waiting, result.error);
}
