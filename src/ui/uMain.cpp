#include "uMain.h"

#include "ConfigEditor.h"
#include "CentralDatabase.h"
#include "FlatComboBox.h"
#include "IdleSetting.h"
#include "PortListBox.h"
#include "ConfigurationFile.h"
#include "ConfigurationView.h"
#include "Validation.h"
#include "Dialogs.h"
#include "EnterClicks.h"
#include "ProtocolReport.h"
#include "PhoneBookEditor.h"
#include "ProfileFile.h"
#include "QtSerialPortService.h"
#include "UiFont.h"
#include "ui_uMain.h"
#include "uKomunikat.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QDateTime>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSqlDatabase>
#include <QSysInfo>

#include <algorithm>
#include <iterator>

namespace {
const QColor kEditableColour(0xF0, 0xF0, 0xF0);

// The settings file, once the user's has started from the program's (without a
// copy the defaults apply, as without a file): nothing may read it before.
QString startedSettings(const ProgramFolders &folders)
{
    folders.startUserSettings();
    return folders.settingsFile;
}
} // namespace

TMainForm::TMainForm(const ProgramFolders &folders, Dialogs *dialogs, SerialPort *port,
                     std::unique_ptr<PortSource> ports, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TMainForm>()), m_folders(folders),
      m_naming(PortNaming::fromSettings(startedSettings(m_folders)))
{
    ui->setupUi(this);
    setFont(uiFont());
    setFixedSize(1049, 496);
    ui->StatusBarMain->setFixedHeight(19);
    m_statusPanel = new QLabel(ui->StatusBarMain);
    m_statusPanel->setObjectName(QStringLiteral("StatusBarMainPanel"));
    ui->StatusBarMain->addWidget(m_statusPanel, 1);

    QPalette flat = ui->FlatComboBoxComPort->palette();
    flat.setColor(QPalette::Base, kEditableColour);
    flat.setColor(QPalette::Button, kEditableColour);
    ui->FlatComboBoxComPort->setPalette(flat);

    if (!dialogs) {
        m_ownDialogs = std::make_unique<QtDialogs>();
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = dialogs;
    m_ports = ports ? std::move(ports) : PortSource::system(m_naming);
    if (!port)
        port = new QtSerialPortService(m_naming, this);
    else
        port->setParent(this);
    m_port = port;
    m_port->setObjectName(QStringLiteral("ApdComPortIrDA"));
    // Before the engine's own handlers, which already send the first request, and
    // close the port on a loss before its row is written.
    connect(m_port, &SerialPort::portOpened, this, &TMainForm::startSession);
    connect(m_port, &SerialPort::deviceLost, this, [this] { m_lineLost = true; });
    m_engine = new LinkEngine(m_port, this, this);
    m_engine->setLineObserver(&m_lineLog);
    connect(m_port, &SerialPort::portClosed, this, &TMainForm::endLineLog);
    m_idle.setSingleShot(true);
    m_idle.setInterval(IdleSetting::kDefaultSeconds * 1000);
    connect(&m_idle, &QTimer::timeout, this, &TMainForm::moduleStalled);
    connect(m_engine, &LinkEngine::identified, this, [this] {
        m_identified = true;
        m_idle.stop(); // nothing under way until the technician asks
        if (m_silentSaid)
            m_lastMessage.clear(); // it answered after all: the log's end is not that warning
        showHeldRights();
        m_lineLog.note(m_engine->moduleDescription());
        setStatus(statusText()); // its tooltip names the module now
    });
    connect(m_engine, &LinkEngine::refused, this, [this] { m_refused = true; });
    m_engine->TimerWatchDog().setObjectName(QStringLiteral("TimerWatchDog"));

    m_editor = new ConfigEditor(this);
    m_phoneBook = new PhoneBookEditor(this, m_editor, [this] { return m_engine->MaxNumbers; });

    m_view = new ConfigurationView(this);
    // A right the technician set is theirs, shown or not (see editorSnapshot()).
    for (int n = 1; n <= 16; ++n)
        connect(findChild<QCheckBox *>(QStringLiteral("CheckBoxL") + PhoneBookEditor::rowSuffix(n)), &QCheckBox::clicked,
                this, [this, n] { m_rightTouched[n - 1] = true; });
    connect(ui->chbAllNumbers, &QCheckBox::clicked, this, [this] { m_anyNumberTouched = true; });

    connect(ui->BitBtnPolacz, &QPushButton::clicked, this, &TMainForm::BitBtnPolaczClick);
    connect(ui->CheckBoxWykrywanieCOM, &QCheckBox::toggled, this, &TMainForm::CheckBoxWykrywanieCOMClick);
    connect(ui->FlatComboBoxComPort, &FlatComboBox::dropDown, this, &TMainForm::FlatComboBoxComPortDropDown);
    connect(ui->BitBtnUtworz, &QPushButton::clicked, this, &TMainForm::BitBtnUtworzClick);
    connect(ui->BitBtnOdczytPlik, &QPushButton::clicked, this, &TMainForm::BitBtnOdczytPlikClick);
    connect(ui->BitBtnZapisPlik, &QPushButton::clicked, this, &TMainForm::BitBtnZapisPlikClick);
    connect(ui->BitBtnOdczytLicznik, &QPushButton::clicked, this, [this] {
        beginJournal(QStringLiteral("odczyt"));
        m_engine->BitBtnOdczytLicznikClick();
        m_idle.start(); // the read is under way: watched for progress
        if (m_engine->IsReading)
            lockEditor();
    });
    connect(ui->BitBtnZapisLicznik, &QPushButton::clicked, this, [this] {
        beginJournal(QStringLiteral("zapis"));
        m_engine->BitBtnZapisLicznikClick();
        if (!m_engine->IsWritening) // refused by validation: the module was not touched
            m_entry.operation.clear();
        else {
            m_idle.start(); // watched only once it is under way, not while its questions are read
            lockEditor();
        }
    });
    EnterClicks::install(this);
    m_store = std::make_unique<RecordStore>();
    m_store->prepare(); // a store that cannot open says so with the first record
    FormCreate();
    if (m_store->waitingCount() > 0) // what earlier sessions left goes now, not after this window's first
        sendToCentral();
}

TMainForm::~TMainForm()
{
    // A send held by a database that stopped answering is left to the program's end: the
    // records wait in the store, and closing the window never waits long on the network.
    m_sender.reset();
    m_engine->setLineObserver(nullptr); // the log goes before the engine, a child, does
    if (KomunikatForm)
        delete KomunikatForm.data();
}

void TMainForm::FormCreate()
{
    setWindowTitle(QStringLiteral("Veskor v. " VESKOR_VERSION));
    TMainForm::setStatus(QStringLiteral("Status: Port zamknięty")); // no derived class exists yet
    // The file dialogs start here; without it they still start from this path.
    QDir().mkpath(configurationFolder());

    ProfileFile ini(settingsPath());
    const QString main = QStringLiteral("MAIN");
    if (!ini.load() || ini.keys(main).isEmpty()) {
        RefreshPortList();
        return;
    }
    if (const IdleSetting::Value idle = IdleSetting::from(settingsPath()); idle.refusal.isEmpty())
        m_idle.setInterval(idle.seconds * 1000);
    else
        m_dialogs->message(this, Dialogs::Kind::Warning, idle.refusal);
    const bool detect = ini.readBool(main, QStringLiteral("DetectCOM"), true);
    if (!detect)
        ui->CheckBoxWykrywanieCOM->setChecked(false); // its rule refills the list without detection
    else
        RefreshPortList();
    if (ini.contains(main, QStringLiteral("ComPort"))) {
        QString port = ini.readString(main, QStringLiteral("ComPort"), QStringLiteral("COM 1"));
        if (!port.startsWith(QLatin1String("COM ")))
            port = QStringLiteral("COM 1");
        for (int i = 0; i < ui->FlatComboBoxComPort->count(); ++i) {
            if (ui->FlatComboBoxComPort->itemText(i) == port) {
                ui->FlatComboBoxComPort->setCurrentIndex(i);
                break;
            }
        }
    }
}

QString TMainForm::settingsPath() const
{
    return m_folders.settingsFile;
}

QString TMainForm::configurationFolder() const
{
    return m_folders.configurations;
}

void TMainForm::ShowConfiguration()
{
    ConfigurationView::Context context;
    context.isFromFile = IsFromFile;
    context.isLatch = m_engine->IsLatch;
    context.extendedBook = m_engine->IsExtendedBook();
    context.maxNumbers = m_engine->MaxNumbers;
    m_view->ShowConfiguration(Ustawienie, context);
    m_shownRows = qBound(0, context.maxNumbers, 16);
    m_shownRights = context.extendedBook;
    std::fill(std::begin(m_rightTouched), std::end(m_rightTouched), false);
    m_anyNumberTouched = false;
}

void TMainForm::BitBtnUtworzClick()
{
    m_view->BitBtnUtworzClick(m_engine->MaxNumbers);
    clearUnshownFields(Ustawienie, m_engine->MaxNumbers);
    // What the editor does not show of a new configuration is empty in both.
    m_shownRows = 16;
    m_shownRights = true;
}

void TMainForm::showHeldRights()
{
    // A configuration shown before this module was known kept its rights L and "any
    // number" unseen; the module takes them, so the editor shows what will be written.
    if (m_shownRights || !m_engine->IsExtendedBook())
        return;
    for (int n = 1; n <= m_shownRows; ++n) {
        auto *use = findChild<QCheckBox *>(QStringLiteral("CheckBox") + PhoneBookEditor::rowSuffix(n));
        auto *power = findChild<QCheckBox *>(QStringLiteral("CheckBoxL") + PhoneBookEditor::rowSuffix(n));
        if (!m_rightTouched[n - 1] && use && power)
            power->setChecked(use->isChecked() && Ustawienie.L[n - 1]);
    }
    if (!m_anyNumberTouched)
        ui->chbAllNumbers->setChecked(Ustawienie.AllNumbers);
    m_shownRights = true;
}

EditorSnapshot TMainForm::editorSnapshot() const
{
    EditorSnapshot editor = m_view->snapshot();
    const EditorSnapshot held = Validation::shown(Ustawienie, {16, true, false});
    for (int i = 0; i < 16; ++i) {
        if (i >= m_shownRows)
            editor.rows[i] = held.rows[i];
        else if (!m_shownRights && !m_rightTouched[i])
            editor.rows[i].l = editor.rows[i].inUse && Ustawienie.L[i];
    }
    if (!m_shownRights && !m_anyNumberTouched)
        editor.allNumbers = Ustawienie.AllNumbers;
    return editor;
}

bool TMainForm::ValidateConfiguration()
{
    return validate(false);
}

bool TMainForm::validate(bool sendsPassword)
{
    const EditorSnapshot editor = editorSnapshot();
    const auto issue =
        Validation::firstIssue(editor, {m_engine->MaxNumbers, m_engine->IsExtendedBook(), sendsPassword});
    if (issue) {
        if (issue->question) {
            if (m_dialogs->message(this, Dialogs::Kind::Question, issue->message)) {
                StoreConfiguration();
                return true;
            }
        } else {
            m_dialogs->message(this, Dialogs::Kind::Warning, issue->message);
            m_view->correct(*issue);
        }
        // The message box first, the focus once it has closed.
        m_view->focusOn(*issue);
        return false;
    }
    StoreConfiguration();
    return true;
}

void TMainForm::StoreConfiguration()
{
    Validation::store(editorSnapshot(), {m_engine->MaxNumbers, m_engine->IsExtendedBook()}, Ustawienie);
}

void TMainForm::BitBtnOdczytPlikClick()
{
    const QString path = m_dialogs->openConfigurationFile(this, m_folders.openFolder());
    if (path.isEmpty())
        return;
    TUstawienie loaded = Ustawienie;
    QString reason;
    switch (ConfigurationFile::load(path, loaded, &reason)) {
    case ConfigurationFile::LoadResult::CannotOpen:
        m_dialogs->message(this, Dialogs::Kind::Error,
                           QStringLiteral("Nie można otworzyć pliku %1: %2").arg(QDir::toNativeSeparators(path), reason));
        return;
    case ConfigurationFile::LoadResult::TooShort:
        m_dialogs->message(this, Dialogs::Kind::Error, QStringLiteral("Nie można wczytać pliku z konfiguracją!"));
        return;
    case ConfigurationFile::LoadResult::Loaded:
        break;
    }
    Ustawienie = loaded;
    m_configurationFile = path;
    IsFromFile = true;
    ShowConfiguration();
    IsFromFile = false;
}

void TMainForm::BitBtnZapisPlikClick()
{
    if (!ValidateConfiguration())
        return;
    const QString path = m_dialogs->saveConfigurationFile(this, configurationFolder());
    if (path.isEmpty())
        return;
    QString reason;
    if (!ConfigurationFile::save(path, Ustawienie, &reason))
        m_dialogs->message(this, Dialogs::Kind::Error,
                           QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

void TMainForm::RefreshPortList()
{
    PortList::refresh(ui->FlatComboBoxComPort, ui->CheckBoxWykrywanieCOM->isChecked(), *m_ports, m_naming);
}

void TMainForm::CheckBoxWykrywanieCOMClick()
{
    RefreshPortList();
}

void TMainForm::FlatComboBoxComPortDropDown()
{
    RefreshPortList();
}

void TMainForm::BitBtnPolaczClick()
{
    const bool opening = !m_port->isOpen();
    if (opening) {
        m_sessionStart = QDateTime::currentDateTime();
        m_sessionClock.start();
        m_sessionPort = selectedPortEntry();
        m_lastMessage.clear();
    }
    m_engine->BitBtnPolaczClick();
    if (opening && !m_port->isOpen()) // the engine has said why
        journalSession(Journal::Result::PortUnavailable);
}

QString TMainForm::statusText() const
{
    return m_statusPanel->text();
}

void TMainForm::setStatus(const QString &text)
{
    if (text == QStringLiteral("Status: Połączony") || !m_port->isOpen()) {
        m_idle.stop(); // the operation ended, or the port
        unlockEditor();
    }
    else if (text != m_statusPanel->text() && m_idle.isActive())
        m_idle.start(); // progress: the module still answers
    m_statusPanel->setText(text);
    // The module on the line, as it names itself, where the status line's texts stay as they are.
    QString module;
    if (m_port->isOpen() && m_identified) {
        module = QStringLiteral("Moduł: %1").arg(m_engine->moduleName());
        if (const QString serial = Odczytanie.Identyfikator.text(); !serial.isEmpty())
            module += QStringLiteral(", numer seryjny ") + serial;
    }
    m_statusPanel->setToolTip(module);
    // The next step (opening a port, sending a frame) may block the loop for a
    // moment; the text must already be on screen by then.
    m_statusPanel->repaint();
    // How far an operation got, for its row should it break off.
    static const QString reading = QStringLiteral("Status: Odczyt konfiguracji ");
    static const QString writing = QStringLiteral("Status: Zapis konfiguracji ");
    if (text.startsWith(writing))
        m_progress = QStringLiteral("zapis ") + text.mid(writing.size());
    else if (text.startsWith(reading))
        m_progress = (m_entry.operation == QLatin1String("zapis") ? QStringLiteral("weryfikacja ")
                                                                 : QStringLiteral("odczyt ")) +
                     text.mid(reading.size());
}

void TMainForm::setButtonEnabled(Button button, bool enabled)
{
    QPushButton *b = nullptr;
    switch (button) {
    case Button::Polacz:
        b = ui->BitBtnPolacz;
        break;
    case Button::Utworz:
        b = ui->BitBtnUtworz;
        break;
    case Button::OdczytPlik:
        b = ui->BitBtnOdczytPlik;
        break;
    case Button::ZapisPlik:
        b = ui->BitBtnZapisPlik;
        break;
    case Button::OdczytLicznik:
        b = ui->BitBtnOdczytLicznik;
        break;
    case Button::ZapisLicznik:
        b = ui->BitBtnZapisLicznik;
        break;
    }
    // A button taken off while it has the focus (Otwórz port while the port opens) gets it
    // back: Qt passes it on meanwhile, and a second Enter would press the next button.
    if (!enabled && b->hasFocus())
        m_focusHeld = b;
    b->setEnabled(enabled);
    if (enabled && m_focusHeld == b) {
        if (isActiveWindow() && (!QApplication::focusWidget() || QApplication::focusWidget()->window() == this))
            b->setFocus();
        m_focusHeld = nullptr;
    }
}

void TMainForm::setPolaczCaption(const QString &caption)
{
    ui->BitBtnPolacz->setText(caption);
}

QString TMainForm::selectedPortEntry() const
{
    return ui->FlatComboBoxComPort->currentText();
}

void TMainForm::startSession()
{
    m_identified = m_refused = m_lineLost = m_silent = m_silentSaid = false;
    m_sessionSerial.clear();
    m_idle.start(); // identification
    Odczytanie.Identyfikator.setBytes({}); // no earlier module's number on this line
    startLineLog();
}

void TMainForm::startLineLog()
{
    m_lastMessage.clear();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                           QStringLiteral("/logs");
    const QString entry = selectedPortEntry();
    const QString device = m_naming.devicePath(PortNaming::numberFromEntry(entry));
    m_lineLog.openInFolder(folder, entry + QStringLiteral(" (") + QDir::toNativeSeparators(device) + QLatin1Char(')'));
    if (const QString adapter = m_port->adapterNote(); !adapter.isEmpty())
        m_lineLog.note(adapter);
}

void TMainForm::beginJournal(const QString &operation)
{
    m_entry = {};
    m_entry.start = QDateTime::currentDateTime();
    m_entry.program = QStringLiteral("Veskor " VESKOR_VERSION);
    m_entry.port = selectedPortEntry();
    m_entry.operation = operation;
    m_entryClock.start();
    m_progress.clear();
    m_entryMessage.clear();
    m_saveFileEnabled = ui->BitBtnZapisPlik->isEnabled();
    // The serial number of this operation's module is the one it reads, never an earlier one.
    Odczytanie.Identyfikator.setBytes({});
}

bool TMainForm::endJournal(Journal::Result result, const QString &detail, const QString &fingerprint)
{
    if (m_entry.operation.isEmpty())
        return false;
    m_entry.serial = Odczytanie.Identyfikator.text();
    m_entry.module = m_engine->moduleName();
    if (m_entry.operation == QLatin1String("zapis"))
        m_entry.file = QFileInfo(m_configurationFile).fileName();
    m_entry.fingerprint = fingerprint;
    m_entry.result = Journal::resultWord(result);
    m_entry.seconds = double(m_entryClock.elapsed()) / 1000;
    QStringList details;
    if (result == Journal::Result::Interrupted || result == Journal::Result::LineLost)
        details << m_progress;
    if (m_entry.serial.isEmpty())
        details << QStringLiteral("moduł nieznany");
    details << detail;
    if (result == Journal::Result::Success && m_entry.operation == QLatin1String("zapis")) {
        QString failure;
        m_entry.protocol = writeProtocol(&failure);
        details << failure;
    }
    details.removeAll(QString());
    m_entry.detail = details.join(QStringLiteral("; "));
    appendToJournal(m_entry);
    m_entry.operation.clear();
    return true;
}

void TMainForm::journalSession(Journal::Result result)
{
    Journal::Entry e;
    e.start = m_sessionStart.isValid() ? m_sessionStart : QDateTime::currentDateTime();
    e.program = QStringLiteral("Veskor " VESKOR_VERSION);
    e.port = m_sessionPort;
    if (result == Journal::Result::ModuleRefused)
        e.module = m_engine->moduleName();
    e.operation = QStringLiteral("połączenie");
    e.result = Journal::resultWord(result);
    e.seconds = m_sessionClock.isValid() ? double(m_sessionClock.elapsed()) / 1000 : 0;
    e.detail = m_lastMessage;
    appendToJournal(e);
}

void TMainForm::appendToJournal(const Journal::Entry &entry)
{
    if (!m_journal)
        m_journal = std::make_unique<Journal>(Journal::pathFor(settingsPath()));
    if (!m_journal->append(entry) && !m_journalWarned) { // once: the rows wait for the next append that succeeds
        m_journalWarned = true;
        m_dialogs->message(this, Dialogs::Kind::Warning,
                           QStringLiteral("Nie można zapisać dziennika prac %1: %2")
                               .arg(QDir::toNativeSeparators(m_journal->path()), m_journal->errorString()));
    }
    // The local store, committed before the session is said finished; a write's protocol goes with it.
    if (!m_store)
        m_store = std::make_unique<RecordStore>();
    QByteArray protocol;
    if (QFile pdf(ProtocolReport::folderBeside(m_folders.configurations) + QLatin1Char('/') + entry.protocol);
        !entry.protocol.isEmpty() && pdf.open(QIODevice::ReadOnly))
        protocol = pdf.readAll();
    if (!m_store->add(RecordStore::recordOf(entry, ProtocolReport::technician(settingsPath()), protocol))) {
        m_lineLog.note(m_store->errorString());
        if (!m_storeWarned) {
            m_storeWarned = true;
            m_dialogs->message(this, Dialogs::Kind::Warning, m_store->errorString());
        }
    }
    sendToCentral();
}

void TMainForm::sendToCentral()
{
    const QString connection = CentralDatabase::connectionStringFor(settingsPath());
    if (connection.isEmpty())
        return;
    if (!m_sender) {
        // The ODBC driver loaded here, before the sender's thread needs it (Wine's loader hangs otherwise).
        QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("veskor-odbc-load"));
        QSqlDatabase::removeDatabase(QStringLiteral("veskor-odbc-load"));
        m_sender = std::make_unique<CentralSenderThread>(connection, RecordStore::defaultPath(),
                                                         CentralDatabase::sendsProtocols(settingsPath()));
        if (const QString problem = CentralDatabase::protocolsSettingProblem(settingsPath()); !problem.isEmpty())
            m_lineLog.note(problem);
        // What was sent and what waits goes into the line log, never into a box.
        connect(m_sender.get(), &CentralSenderThread::sent, this, [this](int sent, int waiting, const QString &error) {
            m_lineLog.note(QStringLiteral("baza centralna: wysłano %1, czeka %2%3")
                               .arg(sent)
                               .arg(waiting)
                               .arg(error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')')));
        });
    }
    m_sender->send();
}

QString TMainForm::writeProtocol(QString *detail)
{
    ProtocolReport::Content content;
    content.entry = m_entry;
    content.technician = ProtocolReport::technician(settingsPath());
    content.computer = QSysInfo::machineHostName();
    content.written = Ustawienie;
    content.traits = {m_engine->MaxNumbers, m_engine->IsExtendedBook(), m_engine->IsLatch};
    content.verified = true;
    QString name = ProtocolReport::fileName(m_entry.serial, m_entry.start);
    QString error;
    if (ProtocolReport::write(ProtocolReport::folderBeside(m_folders.configurations) + QLatin1Char('/') + name, content,
                              &error))
        return name;
    *detail = QStringLiteral("protokół niezapisany: ") + error;
    m_dialogs->message(this, Dialogs::Kind::Warning, QStringLiteral("Nie można zapisać protokołu: ") + error);
    return {};
}

void TMainForm::lockEditor()
{
    if (!m_lockedEditor.isEmpty())
        return;
    m_focusBeforeLock = QApplication::focusWidget();
    for (const char *name : {"GroupBoxParametry", "GroupBoxTerminarz", "GroupBoxKsiazka", "gbAllNumbers"}) {
        auto *group = findChild<QWidget *>(QLatin1String(name));
        m_lockedEditor.append({group, group->isEnabled()});
        group->setEnabled(false);
    }
}

void TMainForm::unlockEditor()
{
    for (const auto &[group, enabled] : std::as_const(m_lockedEditor))
        if (group)
            group->setEnabled(enabled);
    m_lockedEditor.clear();
    if (m_focusBeforeLock && m_focusBeforeLock->isEnabled() && isActiveWindow())
        m_focusBeforeLock->setFocus();
    m_focusBeforeLock = nullptr;
}

void TMainForm::showConfiguration()
{
    unlockEditor(); // as before the read: showing the configuration enables what it shows
    if (m_entry.operation == QLatin1String("odczyt")) {
        m_sessionSerial = Odczytanie.Identyfikator.text();
        endJournal(Journal::Result::Success, QString(), m_engine->fingerprint(Odczytanie));
    }
    ShowConfiguration();
}

void TMainForm::endLineLog()
{
    // An operation under way broke off; a read that did not finish has no fingerprint.
    m_idle.stop();
    const QString written = m_entry.operation == QLatin1String("zapis") ? m_engine->fingerprint(Ustawienie) : QString();
    const bool brokeOff = !m_entry.operation.isEmpty();
    if (brokeOff && !m_lineLost && !m_silent) // closed by the technician: said as a pulled probe would say it
        if (const QString note = brokenWriteNote(); !note.isEmpty()) {
            m_lastMessage = m_entryMessage = note;
            m_lineLog.note(note);
        }
    if (brokeOff) // the configuration in the editor can still be saved
        ui->BitBtnZapisPlik->setEnabled(m_saveFileEnabled || m_entry.operation == QLatin1String("zapis"));
    const Journal::Result how = m_silent     ? Journal::Result::ModuleSilent
                                : m_lineLost ? Journal::Result::LineLost
                                             : Journal::Result::Interrupted;
    if (!endJournal(how, m_entryMessage, written) && !m_identified)
        journalSession(m_refused    ? Journal::Result::ModuleRefused
                       : m_lineLost ? Journal::Result::LineLost
                                    : Journal::Result::ModuleSilent);
    m_lineLog.close(m_lastMessage.isEmpty() ? QStringLiteral("bez błędów") : m_lastMessage);
}

void TMainForm::showMessage(Message kind, const QString &shown)
{
    // A write that broke off leaves part of the new configuration in the module: said with its cause.
    const QString note = kind == Message::Error ? brokenWriteNote() : QString();
    const QString text = note.isEmpty() ? shown : shown + QLatin1Char('\n') + note;
    m_lastMessage = text;
    if (!m_entry.operation.isEmpty())
        m_entryMessage = text;
    m_lineLog.note(text);
    Dialogs::Kind k = Dialogs::Kind::Error;
    if (kind == Message::Warning)
        k = Dialogs::Kind::Warning;
    else if (kind == Message::Information)
        k = Dialogs::Kind::Information;
    m_dialogs->message(this, k, text);
}

QString TMainForm::brokenWriteNote() const
{
    if (m_entry.operation != QLatin1String("zapis") || m_progress.isEmpty())
        return {};
    if (m_progress.startsWith(QLatin1String("weryfikacja ")))
        return QStringLiteral("Konfiguracja została zapisana do modułu, ale zapisu nie zweryfikowano (%1). "
                              "Zapisz konfigurację do modułu ponownie.")
            .arg(m_progress);
    return QStringLiteral("Moduł zawiera tylko część nowej konfiguracji (%1). Zapisz konfigurację do modułu ponownie.")
        .arg(m_progress);
}

void TMainForm::moduleStalled()
{
    if (!m_port->isOpen())
        return;
    if (QApplication::activeModalWidget()) { // the technician reads a message: the program waits, not the module
        m_idle.start();
        return;
    }
    const QString check = QStringLiteral("Sprawdź, czy głowica sondy leży na okienku optycznym licznika i czy wybrano "
                                         "właściwy port (%1).")
                              .arg(m_sessionPort);
    if (!m_identified) { // the technician may still be placing the probe: said once, and asked on
        if (m_silentSaid)
            return;
        m_silentSaid = true;
        m_lastMessage = QStringLiteral("Moduł nie odpowiada. ") + check;
        m_lineLog.note(m_lastMessage);
        m_dialogs->message(this, Dialogs::Kind::Warning, m_lastMessage);
        return;
    }
    // As a lost line ends it: the port closed, the row, the log's end.
    QString text = (m_progress.isEmpty() ? QStringLiteral("Moduł przestał odpowiadać. ")
                                         : QStringLiteral("Moduł przestał odpowiadać (%1). ").arg(m_progress)) +
                   check;
    if (const QString note = brokenWriteNote(); !note.isEmpty())
        text += QLatin1Char('\n') + note;
    m_silent = true;
    m_lastMessage = m_entryMessage = text;
    m_lineLog.note(text);
    m_engine->BitBtnPolaczClick(); // closes the port
    m_dialogs->message(this, Dialogs::Kind::Error, text);
}

void TMainForm::closeWindow()
{
    // Queued: this runs inside the close query that started it, and a nested
    // close would be ignored.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TMainForm::showKomunikat(bool success)
{
    setEnabled(false);
    // An earlier window is forgotten, not closed; it still enables us when it goes.
    auto *form = new TKomunikatForm();
    connect(form, &QObject::destroyed, this, [this] { setEnabled(true); });
    KomunikatForm = form;
    const bool filled = form->setPicture(success ? QStringLiteral("info") : QStringLiteral("erro"));
    form->setWindowTitle(success ? QStringLiteral("Informacja") : QStringLiteral("Błąd"));
    form->setMessage(success ? QStringLiteral("Programowanie zakończone powodzeniem.")
                             : QStringLiteral("Niezgodność danych po weryfikacji!"));
    if (const QStringList differ = m_engine->differences(Ustawienie, Odczytanie); !success && !differ.isEmpty())
        form->setDetails(differ);
    form->showCentred();
    return filled;
}

void TMainForm::showVerificationResult(bool success)
{
    m_lastMessage = success ? QStringLiteral("Programowanie zakończone powodzeniem.")
                            : QStringLiteral("Niezgodność danych po weryfikacji!");
    const QString serial = Odczytanie.Identyfikator.text();
    Journal::Result result = success ? Journal::Result::Success : Journal::Result::Mismatch;
    QString detail = success ? QString() : m_engine->differences(Ustawienie, Odczytanie).join(QStringLiteral(", "));
    // Another module than this session read answered the verification: the probe was moved.
    // Verified or not: the module read earlier may hold part of this write, which no row would show.
    if (!m_sessionSerial.isEmpty() && serial != m_sessionSerial) {
        result = Journal::Result::OtherModule;
        detail = success ? QStringLiteral("odczytany wcześniej %1; weryfikacja zgodna z zapisem").arg(m_sessionSerial)
                         : QStringLiteral("odczytany wcześniej %1; różnice: %2").arg(m_sessionSerial, detail);
    }
    if (success)
        m_sessionSerial = serial;
    endJournal(result, detail, m_engine->fingerprint(Ustawienie));
    m_lineLog.note(m_lastMessage);
    if (showKomunikat(success))
        return;
    // The window could not be filled: say so in a plain box, and let the technician go on.
    if (KomunikatForm)
        KomunikatForm->close();
    setEnabled(true);
    m_dialogs->message(this, Dialogs::Kind::Error,
                       success ? QStringLiteral("Programowanie zakończone powodzeniem.")
                               : QStringLiteral("Niezgodność danych po weryfikacji!"));
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    m_engine->FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::endSession()
{
    bool canClose = true;
    m_engine->FormCloseQuery(canClose);
    FormClose();
}

void TMainForm::FormClose()
{
    m_engine->TimerWatchDog().stop();
    ProfileFile ini(settingsPath());
    const bool loaded = ini.load(); // whatever else the file holds is kept as it is
    const QString selected = ui->FlatComboBoxComPort->currentIndex() >= 0 ? ui->FlatComboBoxComPort->currentText()
                                                                          : QStringLiteral("COM 1");
    ini.writeString(QStringLiteral("MAIN"), QStringLiteral("ComPort"), QLatin1Char('\'') + selected + QLatin1Char('\''));
    ini.writeString(QStringLiteral("MAIN"), QStringLiteral("DetectCOM"),
                    ui->CheckBoxWykrywanieCOM->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // A settings file that cannot be written must not keep the program from closing;
    // one that could not be read is not replaced by the two keys alone.
    if (!loaded || !ini.save())
        m_dialogs->message(this, Dialogs::Kind::Error,
                           QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(settingsPath()));
    if (KomunikatForm)
        KomunikatForm->close();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}
