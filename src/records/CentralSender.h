#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class CentralDatabase;
class RecordStore;

// The window's sender: lives on a thread of its own, so the technician never waits
// for the network. send() goes through what waits in small steps and says how it went.
class CentralSender : public QObject {
    Q_OBJECT
public:
    CentralSender(QString connectionString, QString storePath, bool sendsProtocols);
    ~CentralSender() override;

public slots:
    void send();

signals:
    // sent: records the database took in this round; waiting: left in the store (-1 unknown).
    void sent(int sent, int waiting, const QString &error);

private:
    QString m_connectionString;
    QString m_storePath;
    bool m_sendsProtocols;
    std::unique_ptr<RecordStore> m_store; // made on the sender's thread, as Qt Sql's connections must be
    std::unique_ptr<CentralDatabase> m_central;
    QTimer m_again{this}; // a child, so it moves to the sender's thread with it; what still waits is tried again: soon after a busy store, later when the database is away
};
