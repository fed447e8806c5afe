/*
 * Drives the main window TMainForm with a fake serial port and scripted dialogs. It checks the
 * journal row each port session leaves, the fixed layout and tab order, which controls take input,
 * keys, pictures, the message window, and the real Qt save dialog and message boxes. Each test
 * builds its own form over a temporary program folder. Port traffic advances only when a test
 * calls pump, so the counts given to pump decide how far a read or write gets before the probe is
 * pulled. lastRow reads the journal back so a session's outcome can be compared cell by cell.
 */
#include "ConfigurationFile.h"
#include "Dialogs.h"
#include "Journal.h"
#include "TestFiles.h"
#include "FakeSerialPort.h"
#include "Pictures.h"
#include "RotatedLabel.h"
#include "ScriptedDialogs.h"
#include "uKomunikat.h"
#include "uMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <tuple>

namespace {
// The journal's last row, read as RFC 4180 with ";" has it.
QStringList lastRow(const QString &path)
{
    // A missing or unreadable file gives an empty list, which then fails the size comparison
    // against the journal header.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming drops the final line break first, so the last element is the last real row and not
    // an empty string after it.
    const QString line = QString::fromUtf8(file.readAll()).trimmed().split(QStringLiteral("\r\n")).last();
    // Starts with one empty cell, so a line with no separator yields one cell and each separator
    // opens the next one.
    QStringList cells{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Inside quotes a doubled quote stands for one quote, and ++i skips its second half; for
        // example "a""b";c gives the cells a"b and c. mid returns an empty string past the end, so
        // a quote in the last position is handled too.
        if (line[i] == '"' && quoted && line.mid(i + 1, 1) == "\"")
            cells.last() += line[++i];
        else if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted)
            cells << QString();
        else
            cells.last() += line[i];
    }
    return cells;
}
} // namespace

// Each test slot builds its own TMainForm; the temporary folder and the scripted dialogs are
// shared by the tests that need no folder of their own.
class TestMainForm : public QObject {
    Q_OBJECT
private:
    // Serves as the program folder of most forms and, through initTestCase, as the data home; it
    // is removed when the test object goes.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;

    // A missing control aborts the whole run through qFatal instead of returning null, so a
    // renamed widget stops the tests at the lookup rather than crashing later.
    template <typename T> T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(name);
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

private slots:
    void initTestCase()
    {
        // QtTest runs initTestCase before every other slot, so each form sees this data home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("dane"))); // line logs and waiting rows: ours
    }

    // Every session that reached the port leaves a row in the journal; a write's row names
    // only the module it read and the fingerprint of what it wrote, a template opened
    // before the module was identified included; a read that did not finish has none.
    void everySessionOnThePortLeavesItsRow_data()
    {
        QTest::addColumn<QString>("session");
        // Each row is split on "|": the first three fields must equal journal cells 5 to 7, the
        // fourth cell 10, and the fifth is a regular expression matched against the whole of cell
        // 12.
        QTest::addColumn<QString>("row"); // serial | module | operation | result | details (a pattern)
        QTest::newRow("a port that cannot be opened") << "no port" << "||połączenie|port niedostępny|Błąd: brak uprawnień";
        QTest::newRow("a refused module") << "old firmware"
                                          << "|MKV 01.11|połączenie|moduł odrzucony|Ta wersja programu .* 01\\.11\\.";
        QTest::newRow("a module that never answered") << "silent" << "||połączenie|brak odpowiedzi|";
        QTest::newRow("a probe pulled before a module answered") << "pulled" << "||połączenie|utrata łącza|Błąd: odłączony";
        QTest::newRow("a read closed before its end") << "read closed"
                                                      << "40012345|MKV 02.00l|odczyt|przerwanie|odczyt 5 z 27";
        QTest::newRow("a write's verification cut off") // written whole, not verified: not called half-written
            << "verify pulled" << "40012345|MKV 02.00l|zapis|utrata łącza|weryfikacja \\d+ z 27; Błąd: odłączony\\nKonfiguracja została zapisana do "
                                  "modułu, ale zapisu nie zweryfikowano \\(weryfikacja \\d+ z 27\\)\\. .*";
        QTest::newRow("a write broken off after a read")
            << "write pulled" << "|MKV 02.00l|zapis|utrata łącza|zapis \\d+ z 23; moduł nieznany; Błąd: odłączony\\n"
                            "Moduł zawiera tylko część nowej konfiguracji \\(zapis \\d+ z 23\\)\\. .*";
        QTest::newRow("a template opened before the module") << "template" << "40012345|MKV 02.00l|zapis|powodzenie|";
        QTest::newRow("a verification read from another module")
            << "other module" << "40099999|MKV 02.00l|zapis|inny moduł|odczytany wcześniej 40012345; różnice: Centrum SMS";
        QTest::newRow("a template's right taken off by the technician") << "template off" << "40012345|MKV 02.00l|zapis|powodzenie|";
        QTest::newRow("another module verifying the write") // the one read first may hold part of it
            << "other module ok" << "40099999|MKV 02.00l|zapis|inny moduł|odczytany wcześniej 40012345; weryfikacja zgodna z zapisem";
    }
    void everySessionOnThePortLeavesItsRow()
    {
        // The session name selects every branch below: whether a module answers, whether a
        // template is opened, how far a read or write runs and whether the probe is pulled.
        QFETCH(QString, session);
        QFETCH(QString, row);
        // A folder of its own for each row, so the journal read at the end holds only this row's
        // sessions.
        QTemporaryDir folder;
        // The settings file names the journal, so the form writes its rows into this folder.
        writeFile(folder.filePath("QOVMS.ini"), "[MAIN]\r\nJournal=" + QFile::encodeName(folder.filePath("dziennik.csv")));
        auto *port = new FakeSerialPort;
        ModuleModel module;
        // Only "old firmware" gives version 01.11, which the refused-module row expects; every
        // other session identifies as 02.00l.
        module.setIdentity(ModuleModel::Family::MKV, session == "old firmware" ? "01.11" : "02.00l");
        // Without an attached module the port opens but nothing answers, as the silent and pulled
        // rows expect.
        if (session != "silent" && session != "pulled")
            port->attach(&module);
        ScriptedDialogs said;
        TMainForm form(ProgramFolders::beside(folder.path()), &said, port);
        TUstawienie written = emptyConfiguration(); // a template with a right L and "any number"
        written.Pin.setText("1234");
        written.Centrum.setText("+48601000310");
        written.AccessCode.setText("7315");
        written.MeterPassword.setText("licznik   ");
        written.Telefony[0].setText("+48601234567");
        // The chained assignment sets C[0], L[0] and AllNumbers to true together.
        written.C[0] = written.L[0] = written.AllNumbers = true;
        // The template is opened before connecting, so it is in place before any module has been
        // identified.
        if (session.startsWith("template")) { // opened with the port closed, as at start
            said.openNames << folder.filePath("wzor.qovsms");
            writeFile(said.openNames.first(), ConfigurationFile::toBytes(written));
            form.BitBtnOdczytPlikClick();
        }
        // The next open fails with this reason, which the row expects back after "Błąd:" in the
        // details.
        if (session == "no port")
            port->failNextOpen("brak uprawnień");
        form.BitBtnPolaczClick();
        // Runs the port traffic that identification needs; without pumping the module would never
        // be read.
        port->pump();
        const bool writes = session == "write pulled" || session == "verify pulled";
        if (session == "read closed" || writes || session.startsWith("other module")) {
            child<QPushButton>(&form, "BitBtnOdczytLicznik")->click();
            // Four steps leave the read unfinished, while 100 lets the read run through before the
            // write is started.
            port->pump(session == "read closed" ? 4 : 100);
        }
        if (session.startsWith("other module")) { // the probe moved on, here to a module that stores the centre wrongly
            // Changing the serial register makes the verification read a different module,
            // 40099999, from the one read first.
            module.setRegister("G00", "40099999");
            // The module stores the S30 register differently, so verification finds a difference,
            // which the row reports as the SMS centre.
            if (session == "other module")
                module.setStoreDifferently("S30");
        }
        if (session.startsWith("template")) { // the module known, the editor shows the rights it will be given
            // The rights of the template's first number show in the editor once the module is
            // known.
            QVERIFY(child<QCheckBox>(&form, "CheckBoxL01")->isChecked());
            QVERIFY(child<QCheckBox>(&form, "chbAllNumbers")->isChecked());
        }
        if (session == "template off") // the technician's own choice is written
            child<QCheckBox>(&form, "CheckBoxL01")->click();
        if (writes || session.startsWith("template") || session.startsWith("other module")) {
            child<QPushButton>(&form, "BitBtnZapisLicznik")->click();
            // Five steps break the write off and 30 break off its verification; 100 lets a write
            // and its verification finish.
            port->pump(session == "write pulled" ? 5 : session == "verify pulled" ? 30 : 100);
        }
        auto *book = child<QWidget>(&form, "GroupBoxKsiazka");
        // The check applies only to the two pulled writes: with a write still pending the phone
        // book must be closed to input.
        QVERIFY(!writes || !book->isEnabledTo(&form)); // nothing typed while the module is written
        if (session.endsWith("pulled"))
            port->pullOut("odłączony");
        QVERIFY(!writes || book->isEnabledTo(&form)); // given back
        auto *status = child<QLabel>(&form, "StatusBarMainPanel");
        // An open port at this point means a module was identified, so the status names it;
        // "silent" is excepted because nothing answered there.
        QVERIFY(!port->isOpen() || session == "silent" || status->toolTip().startsWith("Moduł: MKV 02.00l"));
        // Closes the port so the empty tooltip below is checked on a closed port for every row.
        if (port->isOpen())
            form.BitBtnPolaczClick();
        QCOMPARE(status->toolTip(), QString()); // no module named on a closed port
        // Reconnecting checks that the module named now comes from this new identification and not
        // from the unfinished read.
        if (session == "read closed") { // the next session names no module read before it
            form.BitBtnPolaczClick();
            port->pump();
            QCOMPARE(status->toolTip(), QStringLiteral("Moduł: MKV 02.00l"));
            form.BitBtnPolaczClick();
        }
        const QStringList cells = lastRow(folder.filePath("dziennik.csv"));
        // Every row has one cell per header column, so a missing or extra separator fails here
        // before the cells are compared.
        QCOMPARE(cells.size(), Journal::header().size());
        const QStringList expected = row.split('|');
        QCOMPARE(cells.mid(5, 3), expected.mid(0, 3));
        QCOMPARE(cells.at(10), expected.at(3));
        // The pattern is anchored at both ends, so the details must match whole; the actual value
        // is printed when it fails.
        QVERIFY2(QRegularExpression("^" + expected.at(4) + "$").match(cells.at(12)).hasMatch(), qPrintable(cells.at(12)));
        const bool writing = cells.at(7) == "zapis";
        // The technician unticked L01, so the fingerprint expected for "template off" is that of
        // the template without its L right.
        if (session == "template off")
            written.L[0] = false;
        // A write's row carries the fingerprint of what was written: the template for template
        // sessions, otherwise the form's configuration; any other operation leaves cell 9 empty.
        QCOMPARE(cells.at(9), writing ? form.engine()->fingerprint(session.startsWith("template") ? written : form.Ustawienie)
                                      : QString()); // the module read, or only what was written
        // Cell 13 is filled only when a template was opened, and is empty for every other session.
        QCOMPARE(cells.at(13).isEmpty(), !session.startsWith("template")); // the protocol's name
        // G60 must end in ",CL" when the template's L right was kept and in ",C" when it was
        // unticked, and GA0 must read 1; on failure G60 is printed.
        if (session.startsWith("template")) // as veskor-cli writes the file, or as the technician changed it
            QVERIFY2(module.reg("G60").endsWith(session == "template" ? ",CL" : ",C") && module.reg("GA0") == "1",
                     module.reg("G60").constData());
    }

    void windowFrameAndGroups()
    {
        TMainForm form(ProgramFolders::beside(dir.path()), &dialogs, new FakeSerialPort);
        QCOMPARE(form.windowTitle(), QStringLiteral("Veskor v. 02.01"));
        // Equal minimum and maximum sizes fix the window at 1049 by 496, so it cannot be resized.
        QCOMPARE(form.size(), QSize(1049, 496));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);

        struct G {
            const char *name;
            const char *caption;
            QRect rect;
            bool enabled;
        };
        // Each entry gives the object name, the caption with its padding spaces, the geometry
        // within the form and whether the group takes input at start.
        const G groups[] = {
            {"GroupBoxPolaczenie", "  Połączenie  ", {8, 8, 169, 187}, true},
            {"GroupBoxParametry", "  Parametry  ", {184, 8, 265, 187}, false},
            {"GroupBoxTerminarz", "  Harmonogram  ", {8, 204, 169, 153}, false},
            {"GroupBoxInicjalizacja", "  Komendy inicjujące modem  ", {184, 204, 265, 153}, false},
            {"GroupBoxKsiazka", "  Numery telefonów  ", {456, 8, 585, 349}, false},
            {"GroupBoxOperacje", "  Operacje  ", {8, 408, 1033, 65}, true},
            {"gbAllNumbers", "", {8, 360, 1033, 43}, true},
        };
        for (const G &g : groups) {
            auto *box = child<QGroupBox>(&form, g.name);
            QCOMPARE(box->title(), QString::fromUtf8(g.caption));
            QCOMPARE(box->geometry(), g.rect);
            QCOMPARE(box->isEnabled(), g.enabled);
        }
        const char *buttons[] = {"BitBtnUtworz", "BitBtnOdczytPlik", "BitBtnZapisPlik", "BitBtnOdczytLicznik",
                                 "BitBtnZapisLicznik"};
        // The five buttons are 177 wide and 187 apart from x 54; the fifth, i 4, starts at 54 +
        // 748 = 802.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(child<QPushButton>(&form, buttons[i])->geometry(), QRect(54 + 187 * i, 24, 177, 25));
        // Tab order by groups: the phone book, the operations, then the any-number box.
        QWidget *w = child<QWidget>(&form, "EditKsiazka16");
        QStringList after;
        // Walks the focus chain from the last phone-book edit, stopping after six tab stops or
        // when the chain wraps back to the form.
        while (after.size() < 6 && (w = w->nextInFocusChain()) != &form) {
            // Only widgets reached by Tab count, so labels and other unfocusable widgets in the
            // chain are skipped.
            if (w->focusPolicy() & Qt::TabFocus)
                after << w->objectName();
        }
        QCOMPARE(after, (QStringList{"BitBtnUtworz", "BitBtnOdczytPlik", "BitBtnZapisPlik", "BitBtnOdczytLicznik",
                                     "BitBtnZapisLicznik", "chbAllNumbers"}));
        QCOMPARE(child<QStatusBar>(&form, "StatusBarMain")->height(), 19);
        QCOMPARE(form.statusText(), QStringLiteral("Status: Port zamknięty"));
    }

    // With whichever font stands in for the one the layout was made for, no caption is cut.
    void everyCaptionFitsItsControl()
    {
        // Showing the form and waiting for exposure gives the widgets their real sizes and fonts
        // before they are measured.
        TMainForm form(ProgramFolders::beside(dir.path()), &dialogs, new FakeSerialPort);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QStringList cut;
        for (QWidget *w : form.findChildren<QWidget *>()) {
            int needed = 0;
            // Rotated labels and word-wrapping labels are left out; a plain label needs its size
            // hint's width.
            if (auto *label = qobject_cast<QLabel *>(w);
                label && !qobject_cast<RotatedLabel *>(w) && !label->wordWrap() && !label->text().isEmpty())
                needed = label->sizeHint().width();
            else if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->text().isEmpty()) {
                // The ampersand only marks a mnemonic and is not drawn, so it is left out of the
                // width.
                const QString text = button->text().remove(QLatin1Char('&'));
                // The last glyph's own blank edge may go: only ink that does not fit is cut.
                needed = button->fontMetrics().horizontalAdvance(text) -
                         qMax(0, button->fontMetrics().rightBearing(text.back()));
                // Where the style puts the caption of a check box or radio button.
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                QStyle::SubElement contents = QStyle::SE_PushButtonContents;
                if (qobject_cast<QCheckBox *>(w))
                    contents = QStyle::SE_CheckBoxContents;
                else if (qobject_cast<QRadioButton *>(w))
                    contents = QStyle::SE_RadioButtonContents;
                // The difference between the widget's width and the style's contents rectangle is
                // the room the indicator and margins take; for example, in a 100-pixel check box
                // whose contents are 80 wide, a 75-pixel caption needs 95 and is reported as cut.
                const QRect room = w->style()->subElementRect(contents, &option, w);
                needed += w->width() - room.width();
            }
            // Qt's own internal children and widgets with no width yet are skipped.
            if (!w->objectName().startsWith("qt_") && needed > w->width() && w->width() > 0)
                cut << QStringLiteral("%1 (%2 > %3)").arg(w->objectName()).arg(needed).arg(w->width());
        }
        // The message lists each cut control with the width it needs and the width it has.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    }

    void onlyTheConnectionGroupAndTwoButtonsTakeInputAtStart()
    {
        TMainForm form(ProgramFolders::beside(dir.path()), &dialogs, new FakeSerialPort);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QStringList live;
        for (QWidget *w : form.findChildren<QWidget *>()) {
            // Only controls that are enabled, shown and able to take focus count as taking input.
            if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisible())
                live << w->objectName();
        }
        // Sorting makes the comparison independent of the order in which findChildren returns the
        // children.
        live.sort();
        QCOMPARE(live, QStringList({"BitBtnOdczytPlik", "BitBtnPolacz", "BitBtnUtworz", "CheckBoxWykrywanieCOM",
                                    "FlatComboBoxComPort"}));
        QVERIFY(child<QCheckBox>(&form, "CheckBoxWykrywanieCOM")->isChecked());
        QCOMPARE(child<QPushButton>(&form, "BitBtnPolacz")->text(), QStringLiteral("Otwórz port"));
        QVERIFY(!child<QCheckBox>(&form, "chbAllNumbers")->isEnabled());
        QCOMPARE(child<QCheckBox>(&form, "chbAllNumbers")->text(), QStringLiteral("Wyślij SMS na dowolny numer"));
        QCOMPARE(child<QComboBox>(&form, "FlatComboBoxComPort")->currentText(), QStringLiteral("COM 1"));
    }

    // Enter on the focused button presses it, as on a Windows form; a disabled one stays put.
    void enterPressesTheFocusedButton()
    {
        TMainForm form(ProgramFolders::beside(dir.path()), &dialogs, new FakeSerialPort);
        form.show();
        // Key presses go to the focused widget, so the window must be active, not merely exposed.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Each entry gives the button, the key and how many clicks it must cause; the disabled
        // write button must cause none.
        for (const auto &[name, key, presses] : {std::tuple{"BitBtnUtworz", Qt::Key_Return, 1},
                                                 std::tuple{"BitBtnPolacz", Qt::Key_Enter, 1},
                                                 std::tuple{"BitBtnZapisLicznik", Qt::Key_Return, 0}}) {
            auto *button = child<QPushButton>(&form, name);
            QSignalSpy clicked(button, &QPushButton::clicked);
            button->setFocus();
            // Keypad Enter is sent with the keypad modifier, as the keypad key carries it.
            QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QTRY_COMPARE(clicked.size(), presses);
            // For a press the focus must stay on the button; for the disabled button the
            // comparison is with itself and always holds.
            QCOMPARE(QApplication::focusWidget(), presses ? button : QApplication::focusWidget()); // kept: a second Enter presses it again
            // The 300 ms wait is only for the disabled button, to see that no click arrives late.
            QTest::qWait(presses ? 0 : 300); // a disabled button: nothing comes later either
            QCOMPARE(clicked.size(), presses);
            // The last argument marks the event as an auto-repeat, as a held key sends it.
            QKeyEvent held(QEvent::KeyPress, key, Qt::NoModifier, QString(), true); // the key's repeat
            QApplication::sendEvent(button, &held);
            QTest::qWait(300);
            QCOMPARE(clicked.size(), presses); // a held key pressed once
        }
    }

    void picturesAreStoredWithTheProgramAndFoundInAnyCase()
    {
        // The names are in mixed letter case, so the lookup must ignore case.
        for (const char *name : {"info", "ERRO", "Ok"}) {
            const QPixmap pixmap = Pictures::bitmap(QString::fromLatin1(name));
            QVERIFY2(!pixmap.isNull(), name);
            // The magenta background is not drawn.
            const QImage image = pixmap.toImage();
            // The bottom-left corner lies in the background and must be fully transparent, while a
            // point just below the centre must be opaque.
            QCOMPARE(qAlpha(image.pixel(0, image.height() - 1)), 0);
            QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2 + 2)), 255);
        }
        // An unknown name gives a null pixmap rather than failing.
        QVERIFY(Pictures::bitmap("none").isNull());
    }

    void messageWindowReportsAndEscClosesIt()
    {
        TMainForm form(ProgramFolders::beside(dir.path()), &dialogs, new FakeSerialPort);
        form.show();
        // false asks for the error message; the main form stays disabled until the message window
        // goes.
        QVERIFY(form.showKomunikat(false));
        // The guarded pointer turns null once the window is deleted, which the checks below rely
        // on.
        QPointer<TKomunikatForm> k = form.komunikatForm();
        QVERIFY(k);
        QVERIFY(!form.isEnabled());
        QCOMPARE(k->windowTitle(), QStringLiteral("Błąd"));
        QCOMPARE(k->LabelKomunkat->text(), QStringLiteral("Niezgodność danych po weryfikacji!"));
        QCOMPARE(k->LabelKomunkat->pos(), QPoint(64, 22));
        QCOMPARE(k->size(), QSize(297, 90));
        QCOMPARE(k->BitBtnOK->geometry(), QRect(112, 56, 73, 25));
        QVERIFY(k->BitBtnOK->isDefault());
        QVERIFY(k->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!k->ImageInfo->pixmap().isNull());
        QVERIFY(QTest::qWaitForWindowActive(k));

        QSignalSpy clicked(k->BitBtnOK, &QPushButton::clicked);
        // Escape must work as a click on OK, exactly once.
        QTest::keyClick(k, Qt::Key_Escape);
        QCOMPARE(clicked.count(), 1);
        // QTRY_VERIFY waits for the window to be deleted, since that can happen only after the
        // click has been handled.
        QTRY_VERIFY(!k);
        QVERIFY(!form.komunikatForm());
        QVERIFY(form.isEnabled());
    }

    void successTextAndCaption()
    {
        TMainForm form(ProgramFolders::beside(dir.path()), &dialogs, new FakeSerialPort);
        // true asks for the success message; the form is neither shown nor waited for here.
        form.showKomunikat(true);
        QCOMPARE(form.komunikatForm()->windowTitle(), QStringLiteral("Informacja"));
        QCOMPARE(form.komunikatForm()->LabelKomunkat->text(), QStringLiteral("Programowanie zakończone powodzeniem."));
        QTest::mouseClick(form.komunikatForm()->BitBtnOK, Qt::LeftButton);
        QTRY_VERIFY(!form.komunikatForm());
        QVERIFY(form.isEnabled());
    }

    void closingTheMainWindowClosesTheMessageWindow()
    {
        TMainForm form(ProgramFolders::beside(dir.path()), &dialogs, new FakeSerialPort);
        form.show();
        form.showKomunikat(true);
        QPointer<TKomunikatForm> k = form.komunikatForm();
        // Closing the main window must also delete its message window, which the guarded pointer
        // then shows.
        QVERIFY(form.close());
        QTRY_VERIFY(!k);
    }

    void screenshotOfTheMainWindow()
    {
        // A picture of the window with a few fields in use, for a person to look at.
        TMainForm form(ProgramFolders::beside(dir.path()), &dialogs, new FakeSerialPort);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // These groups are disabled at start, so they are enabled by hand to show their fields in
        // use.
        for (const char *g : {"GroupBoxParametry", "GroupBoxTerminarz", "GroupBoxKsiazka"})
            child<QGroupBox>(&form, g)->setEnabled(true);
        child<QCheckBox>(&form, "CheckBoxPin")->setChecked(true);
        child<QCheckBox>(&form, "CheckBoxPin")->setChecked(false);
        child<QCheckBox>(&form, "CheckBoxCentrum")->setChecked(true);
        child<QLineEdit>(&form, "EditCentrum")->setText("601000310");
        child<QCheckBox>(&form, "CheckBoxAktywny")->setChecked(true);
        for (const char *row : {"CheckBox01", "CheckBox02", "CheckBox09"}) {
            child<QCheckBox>(&form, row)->setEnabled(true);
            child<QCheckBox>(&form, row)->setChecked(true);
        }
        child<QLineEdit>(&form, "EditKsiazka01")->setText("601234567");
        // VESKOR_BUILD_DIR comes from the build, so the picture is stored under the build folder.
        const QString folder = QStringLiteral(VESKOR_BUILD_DIR "/screenshots");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/main-window.png");
        // grab renders the whole form into a pixmap without taking a screen capture.
        QVERIFY(form.grab().save(path));
        qInfo("saved %s", qPrintable(path));
    }

    // The real save dialog, as the technician types a name: the extension is added
    // unless the name already ends in it, whatever dots it holds.
    void realSaveDialogKeepsTheExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("a name with a dot") << "Kowalski ul. Łąkowa 5" << "Kowalski ul. Łąkowa 5.qovsms";
        QTest::newRow("a plain name") << "wzor" << "wzor.qovsms";
        QTest::newRow("the extension typed") << "wzor.qovsms" << "wzor.qovsms";
        QTest::newRow("the extension in capitals") << "wzor.QOVSMS" << "wzor.QOVSMS";
        // Only .qovsms counts as the extension, in any letter case, so a name ending in .txt still
        // gets it added.
        QTest::newRow("another extension") << "wzor.txt" << "wzor.txt.qovsms";
    }
    void realSaveDialogKeepsTheExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        // A 3000-byte file gives the dialog exactly one row, whose size and date columns the
        // "wzor" row checks.
        writeFile(dir.filePath("stary.qovsms"), QByteArray(3000, 'x'));
        QtDialogs real;
        // A zero-delay timer fires once the modal dialog runs its own event loop, so the dialog
        // can be found and filled from there.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // If a check below returns early, the guard rejects the dialog, so
            // saveConfigurationFile returns and the test fails instead of hanging.
            const auto closeDialog = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            if (typed == "wzor") { // sizes and dates in Polish, whatever the system's language
                auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
                // QTRY_VERIFY waits because the dialog fills its file list asynchronously.
                QTRY_VERIFY(view && view->model()->rowCount(view->rootIndex()) == 1);
                const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
                const QFileInfo info(dir.filePath("stary.qovsms"));
                // Column 1 of the file system model holds the size, and column 3 the modification
                // date.
                QCOMPARE(row.siblingAtColumn(1).data().toString(), QLocale(QLocale::Polish).formattedDataSize(3000, 1, QLocale::DataSizeTraditionalFormat));
                QCOMPARE(row.siblingAtColumn(3).data().toString(),
                         QLocale(QLocale::Polish).toString(info.lastModified(), QLocale::ShortFormat));
            }
            name->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept"); // as its Save button does
        });
        // Called with no parent widget, the dialog must return the typed name in the given folder,
        // with the extension added as the row expects.
        QCOMPARE(real.saveConfigurationFile(nullptr, dir.path()), dir.filePath(saved));
    }

    void realMessageBoxesCarryTheirCaptionsAndButtons()
    {
        QtDialogs real;
        QWidget owner;
        struct Case {
            Dialogs::Kind kind;
            QString caption;
            QMessageBox::Icon icon;
            QMessageBox::StandardButtons buttons;
        };
        // Each dialog kind must give its caption, icon and buttons; only the question offers Yes
        // and No.
        const Case cases[] = {
            {Dialogs::Kind::Error, "Błąd", QMessageBox::Critical, QMessageBox::Ok},
            {Dialogs::Kind::Warning, "Ostrzeżenie", QMessageBox::Warning, QMessageBox::Ok},
            {Dialogs::Kind::Information, "Informacja", QMessageBox::Information, QMessageBox::Ok},
            {Dialogs::Kind::Question, "Pytanie", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
        };
        for (const Case &c : cases) {
            bool seen = false;
            // The box is modal: inspect and dismiss it from the event loop it runs.
            // A check that fails in there returns early: the box is closed all the same
            // (and any box still up after five seconds), so the failure ends the test at once.
            QTimer watchdog;
            watchdog.setSingleShot(true);
            // The watchdog is the last resort: it closes whatever modal window is still open after
            // five seconds, so message returns.
            connect(&watchdog, &QTimer::timeout, this, [] {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            });
            watchdog.start(5000);
            // Runs inside the message box's own loop, once the box is the active modal widget.
            QTimer::singleShot(0, this, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                // The guard closes the box if any check below returns early, so message still
                // returns.
                const auto closeBox = qScopeGuard([box] {
                    if (box->isVisible())
                        box->close();
                });
                seen = true;
                QCOMPARE(box->windowTitle(), c.caption);
                QCOMPARE(box->text(), QStringLiteral("treść"));
                QCOMPARE(box->icon(), c.icon);
                QCOMPARE(box->standardButtons(), c.buttons);
                QCOMPARE(box->parentWidget(), &owner);
                if (c.kind == Dialogs::Kind::Question)
                    QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                QTest::keyClick(box, Qt::Key_Return); // the default button
            });
            QElapsedTimer limit;
            limit.start();
            const bool answer = real.message(&owner, c.kind, QStringLiteral("treść"));
            QVERIFY(seen);
            // The box must have been answered well within ten seconds, not left open.
            QVERIFY(limit.elapsed() < 10000);
            // Enter presses the default button: OK gives true for the three notices and No gives
            // false for the question.
            QCOMPARE(answer, c.kind != Dialogs::Kind::Question); // Enter answers No to a question
        }
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots in order.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
