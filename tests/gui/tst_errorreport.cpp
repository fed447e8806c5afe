/*
 * Checks that an exception escaping a button's clicked handler reaches VeskorApplication's
 * reporter as its message while the window keeps working, and that Qt's translations and the
 * locale give Polish texts. main builds a VeskorApplication itself rather than using QTEST_MAIN,
 * which the static_cast in the first test relies on.
 */
#include "FakeSerialPort.h"
#include "ScriptedDialogs.h"
#include "VeskorApplication.h"
#include "uMain.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// An exception that no handler catches reaches the technician as a message, and
// the window goes on working.
class TestErrorReport : public QObject {
    Q_OBJECT
private slots:
    void anExceptionFromAHandlerIsShownAndTheWindowGoesOn()
    {
        auto *app = static_cast<VeskorApplication *>(QCoreApplication::instance());
        QStringList reported;
        // The reporter collects each message, so the test can count reports.
        app->setReporter([&](const QString &message) { reported << message; });

        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        TMainForm form(ProgramFolders::beside(dir.path()), &dialogs, new FakeSerialPort);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *button = form.findChild<QPushButton *>("BitBtnUtworz");
        // An extra throwing connection, kept so it can be removed after the first click.
        const auto failing = connect(button, &QPushButton::clicked, &form,
                                     [] { throw std::runtime_error("Nie można zapisać pliku: dysk pełny"); });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(reported, QStringList{QStringLiteral("Nie można zapisać pliku: dysk pełny")});

        // Once disconnected, a click runs only the window's own handler, so no second report may
        // appear.
        disconnect(failing);
        QTest::mouseClick(button, Qt::LeftButton); // still works: a new configuration
        QVERIFY(form.findChild<QWidget *>("GroupBoxParametry")->isEnabled());
        QCOMPARE(reported.size(), 1);
    }

    void qtsOwnTextsArePolish()
    {
        QVERIFY(VeskorApplication::loadQtTranslation(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Paste"), QStringLiteral("&Wklej"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Zachowaj jako")); // Qt's own wording
        // The file dialog's dates and sizes, whatever the system's language (tests run under C).
        QCOMPARE(QLocale().monthName(12, QLocale::ShortFormat), QStringLiteral("gru"));
        QVERIFY(QLocale().formattedDataSize(100).contains(QStringLiteral("bajt")));
    }
};

// The test object runs under a VeskorApplication, so its exception reporting is in force.
int main(int argc, char *argv[])
{
    VeskorApplication app(argc, argv);
    TestErrorReport test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_errorreport.moc"
