#pragma once

#include "LinkEngine.h"
#include "LinkHost.h"
#include "CentralSender.h"
#include "Journal.h"
#include "RecordStore.h"
#include "PortListBox.h"
#include "ProgramFolders.h"
#include "PortNaming.h"
#include "TUstawienie.h"
#include "uKomunikat.h"
#include "EditorSnapshot.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui {
class TMainForm;
}
class ConfigEditor;
class ConfigurationView;
class Dialogs;
class PhoneBookEditor;
class QLabel;
class SerialPort;

// The one main window. It owns the controls, the port, the link engine and the
// dialogs, and its handlers delegate to them.
class TMainForm : public QMainWindow, public LinkHost {
    Q_OBJECT
public:
    // folders: where the settings file and the configurations are kept.
    // Tests pass their own port, dialogs and port list; otherwise the real ones are made.
    explicit TMainForm(const ProgramFolders &folders, Dialogs *dialogs = nullptr, SerialPort *port = nullptr,
                       std::unique_ptr<PortSource> ports = nullptr, QWidget *parent = nullptr);
    ~TMainForm() override;

    LinkEngine *engine() const { return m_engine; }
    SerialPort *ApdComPortIrDA() const { return m_port; }
    Dialogs *dialogs() const { return m_dialogs; }
    QString statusText() const;
    TKomunikatForm *komunikatForm() const { return KomunikatForm.data(); }

    // Shows the outcome of a write in the message window; the main window stays
    // disabled until that window closes. False when the window could not be filled.
    bool showKomunikat(bool success);

    // LinkHost
    void setStatus(const QString &text) override;
    void setButtonEnabled(Button button, bool enabled) override;
    void setPolaczCaption(const QString &caption) override;
    QString selectedPortEntry() const override;
    void showMessage(Message kind, const QString &text) override;
    void closeWindow() override;
    TUstawienie &ustawienie() override { return Ustawienie; }
    TUstawienie &odczytanie() override { return Odczytanie; }
    bool validateConfiguration() override { return validate(m_engine->IsLatch); }
    void showConfiguration() override;
    void showVerificationResult(bool success) override;

    // The session ends (log-off, shut-down): the system may end the program before
    // a queued close runs, so the port is closed and the settings written now.
    void endSession();

    void RefreshPortList();
    void CheckBoxWykrywanieCOMClick();
    void FlatComboBoxComPortDropDown();
    QString settingsPath() const;

    // Configuration in the editor and in files.
    void ShowConfiguration();
    bool ValidateConfiguration();
    void StoreConfiguration();
    QString configurationFolder() const;

    TUstawienie Ustawienie = emptyConfiguration();
    TUstawienie Odczytanie = emptyConfiguration();
    bool IsFromFile = false;

public slots:
    void BitBtnPolaczClick();
    void BitBtnUtworzClick();
    void BitBtnOdczytPlikClick();
    void BitBtnZapisPlikClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool validate(bool sendsPassword);
    // The editor as validation and storing read it: where it never showed the
    // configuration (the rights L and the any-number box shown without the extended
    // book, rows above the book it was shown with) and the technician did not touch
    // it, what the configuration holds, so a file is written as veskor-cli writes it.
    EditorSnapshot editorSnapshot() const;
    void FormCreate();
    // A session on the port: its line log, and what its row says if it reaches no module.
    void startSession();
    void startLineLog();
    void endLineLog();
    // The service journal's row of a read or a write on the module.
    void beginJournal(const QString &operation);
    // The row of the operation under way, with the fingerprint given; the details
    // gain how far it got and, without a serial number, that the module is unknown.
    // False when no operation was under way.
    bool endJournal(Journal::Result result, const QString &detail, const QString &fingerprint);
    // The row of a session that reached no module: the port not opened, the module refused or silent.
    void journalSession(Journal::Result result);
    void appendToJournal(const Journal::Entry &entry);
    // The protocol of the verified write under way, in Protokoły: its file name, or
    // empty when it could not be written (said, and put in *detail).
    QString writeProtocol(QString *detail);
    void FormClose();
    // No progress within the idle time: said once while identifying, else the operation ends as a lost line does.
    void moduleStalled();
    // On identification: the rights the file held, shown once the module is known to take them.
    void showHeldRights();
    // What a write that broke off leaves in the module, for the technician; empty when no write was under way.
    QString brokenWriteNote() const;

    std::unique_ptr<Ui::TMainForm> ui;
    QLabel *m_statusPanel = nullptr;
    ProgramFolders m_folders;
    PortNaming m_naming;
    std::unique_ptr<PortSource> m_ports;
    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs *m_dialogs;
    SerialPort *m_port;
    LinkEngine *m_engine;
    ConfigEditor *m_editor;
    ConfigurationView *m_view;
    PhoneBookEditor *m_phoneBook;
    QPointer<TKomunikatForm> KomunikatForm;
    // The line log of the session on the port now open (kept in the user's data folder).
    LineLog m_lineLog;
    QString m_lastMessage;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<RecordStore> m_store; // every session, until the central database has it
    bool m_storeWarned = false;
    std::unique_ptr<CentralSenderThread> m_sender; // the central database's, off the window's thread
    void sendToCentral();
    Journal::Entry m_entry; // the operation under way, its operation empty when none
    QElapsedTimer m_entryClock;
    QString m_progress; // how far the operation got, in the status line's words ("zapis 11 z 23")
    QString m_entryMessage; // the last message shown while it was under way
    bool m_journalWarned = false;
    // The session on the port: since when, and what became of it.
    QDateTime m_sessionStart;
    QElapsedTimer m_sessionClock;
    QString m_sessionPort;
    bool m_identified = false;
    bool m_refused = false;
    bool m_lineLost = false;
    bool m_silent = false;     // the module stopped answering and the port was closed for it
    bool m_silentSaid = false; // during identification, once a session
    QTimer m_idle;             // progress watch: [MAIN] Idle= seconds, as veskor-cli's --idle
    bool m_saveFileEnabled = false; // "Zapis konfiguracji do pliku" before the operation under way
    // The editor's groups as they were before a read or a write took the editor from
    // the technician (what is typed meanwhile would be overwritten, or not be what went in).
    QList<QPair<QPointer<QWidget>, bool>> m_lockedEditor;
    QPointer<QWidget> m_focusBeforeLock;
    QPointer<QWidget> m_focusHeld; // a button disabled while it had the focus
    void lockEditor();
    void unlockEditor();
    QString m_sessionSerial; // of the module this session read, once a read finished
    // What the editor showed of the configuration (see editorSnapshot()).
    int m_shownRows = 16;
    bool m_shownRights = true;
    bool m_rightTouched[16] = {};
    bool m_anyNumberTouched = false;
    QString m_configurationFile; // the file last loaded, named in a write's row
    bool m_centred = false;
};
