/*
 * Tests ProfileFile, which reads and writes the settings file; IdleSetting, which takes the Idle
 * value from it; and ProgramFolders, which decides where settings and configurations live. Each
 * test writes a file under a temporary folder, loads it, and checks either the values read or the
 * exact bytes written back. Names match regardless of case and one pair of quotes is stripped.
 * Untouched bytes, line endings and encodings survive a save, and a failed save leaves the old
 * file. initTestCase points HOME into the temporary folder so that non-portable layouts write
 * there, and permission cases are skipped where this user writes into read-only folders
 * regardless.
 */
#include "IdleSetting.h"
#include "ProfileFile.h"
#include "ProgramFolders.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Read and execute for everyone, write for nobody; kWritable adds the owner's write.
const auto kReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                       QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
const auto kWritable = kReadOnly | QFileDevice::WriteOwner;

// Read-only for this user, and whether that means anything: root, and Windows
// with its folder attribute, write regardless. Folder permissions are tried as
// a technician meets them, so CTest runs this program as an ordinary user.
bool makeReadOnly(const QString &folder)
{
    QFile::setPermissions(folder, kReadOnly);
    // Creating a file shows whether the permissions hold: if it fails they do and true is
    // returned; if it works, the probe is removed and false tells the caller to skip.
    QFile probe(QDir(folder).filePath("probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    probe.remove();
    return false;
}
} // namespace

class TestProfileFile : public QObject {
    Q_OBJECT
private:
    // Shared by all tests; init removes the settings file before each one, so every test starts
    // without it.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath("QOVMS.ini"); }

private slots:
    void initTestCase()
    {
        // The user's own folders: in a home of this test's, whoever runs it.
        qputenv("HOME", QFile::encodeName(m_dir.filePath("home")));
        // Unset so that the config and documents locations follow the HOME set above.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DOCUMENTS_DIR");
    }
    void init() { QFile::remove(path()); }

    void missingFileReadsAsEmpty()
    {
        ProfileFile ini(path());
        QVERIFY(ini.load());
        QVERIFY(!ini.exists());
        QVERIFY(!ini.hasSection("MAIN"));
        // A missing file loads fine, reads as empty and gives the default.
        QCOMPARE(ini.readString("MAIN", "ComPort", "COM 1"), QStringLiteral("COM 1"));
    }

    void namesMatchWithoutRegardToCase()
    {
        writeFile(path(), "[main]\r\ncomport='COM 3'\r\nDETECTCOM=0\r\n");
        ProfileFile ini(path());
        QVERIFY(ini.load());
        QVERIFY(ini.hasSection("MAIN"));
        QCOMPARE(ini.readString("MAIN", "ComPort"), QStringLiteral("COM 3"));
        QCOMPARE(ini.readString("Main", "DetectCom"), QStringLiteral("0"));
        // keys returns the names as written in the file, in file order.
        QCOMPARE(ini.keys("MAIN"), QStringList({"comport", "DETECTCOM"}));
    }

    void onePairOfEnclosingQuotesIsStripped_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("value");
        QTest::newRow("single") << QByteArray("'COM 3'") << "COM 3";
        QTest::newRow("double") << QByteArray("\"COM 3\"") << "COM 3";
        // Only the outermost pair goes.
        QTest::newRow("only one pair") << QByteArray("''COM 3''") << "'COM 3'";
        QTest::newRow("mismatched") << QByteArray("'COM 3\"") << "'COM 3\"";
        // Surrounding spaces are trimmed before quotes are looked for.
        QTest::newRow("spaces around") << QByteArray("  'COM 3'  ") << "COM 3";
        QTest::newRow("a lone quote") << QByteArray("'") << "'";
        // Backslashes and commas are taken literally.
        QTest::newRow("no escapes") << QByteArray("C:\\dev\\x,y") << "C:\\dev\\x,y";
        // Only the first "=" separates the name from the value.
        QTest::newRow("equals in value") << QByteArray("a=b") << "a=b";
    }

    void onePairOfEnclosingQuotesIsStripped()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, value);
        writeFile(path(), "[MAIN]\nComPort=" + raw + "\n");
        ProfileFile ini(path());
        QVERIFY(ini.load());
        QCOMPARE(ini.readString("MAIN", "ComPort"), value);
    }

    // Idle= is taken as written or refused whole with its reason; 0 marks a refusal.
    void theIdleTimeIsACountOfSeconds_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("seconds");
        // Accepted: 1 to 600, plain or quoted. Refused: above 600, zero, a leading zero or sign,
        // an inner space, empty. With no Idle line at all, 15 seconds with no refusal is expected.
        for (const auto &[written, seconds] : {std::pair{"Idle=1", 1}, {"Idle='600'", 600}, {"Idle=601", 0},
                                               {"Idle=0", 0}, {"Idle=015", 0}, {"Idle=+15", 0}, {"Idle=1 5", 0},
                                               {"Idle=", 0}, {"DetectCOM=0", 15}})
            QTest::newRow(written) << QByteArray(written) << seconds;
    }
    void theIdleTimeIsACountOfSeconds()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, seconds);
        writeFile(path(), "[MAIN]\r\n" + line + "\r\n");
        const IdleSetting::Value idle = IdleSetting::from(path());
        // A refusal gives the default seconds, and only a refusal has a reason, which quotes the
        // line as written.
        QCOMPARE(idle.seconds, seconds ? seconds : IdleSetting::kDefaultSeconds);
        QCOMPARE(idle.refusal.isEmpty(), seconds != 0);
        if (!seconds)
            QVERIFY(idle.refusal.startsWith("Wartość " + line + " w pliku"));
    }

    void keysOfOtherSectionsAreNotSeen()
    {
        writeFile(path(), "[PORTS]\nComPort=x\n[MAIN]\nDetectCOM=1\n");
        ProfileFile ini(path());
        QVERIFY(ini.load());
        // ComPort under PORTS is not found under MAIN: names belong to their section.
        QVERIFY(!ini.contains("MAIN", "ComPort"));
        QCOMPARE(ini.readString("PORTS", "comport"), QStringLiteral("x"));
    }

    void writingKeepsEveryOtherByte()
    {
        // LF endings, a comment, another section, odd spacing and a code-page byte.
        const QByteArray before = "; technik\n[PORTS]\nCOM9 = /dev/pts/4\n\n[Main]\nComPort='COM 3'\n"
                                  "Other=\xb3\xf3\n\n[Z]\nk=v";
        writeFile(path(), before);
        ProfileFile ini(path());
        QVERIFY(ini.load());
        ini.writeString("MAIN", "ComPort", "'COM 7'");
        ini.writeString("MAIN", "DetectCOM", "0");
        QVERIFY(ini.save());
        QCOMPARE(readFile(path()), QByteArray("; technik\n[PORTS]\nCOM9 = /dev/pts/4\n\n[Main]\nComPort='COM 7'\n"
                                             "Other=\xb3\xf3\nDetectCOM=0\r\n\n[Z]\nk=v"));
        QVERIFY(ini.load());
        // The unmarked code-page bytes read back as the letters shown.
        QCOMPARE(ini.readString("MAIN", "Other"), QStringLiteral("łó"));
        QCOMPARE(ini.readString("PORTS", "COM9"), QStringLiteral("/dev/pts/4"));
    }

    // Notepad's "Unicode", "UTF-8 with BOM" and "UTF-8": read, and written back as they
    // were, also when the mark lies (code page 1250 behind it) or a byte is left over.
    void aMarkedFileKeepsItsEncoding_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("who"); // [MAIN] Kto= as read
        const auto u16 = [](const QString &t) {
            // The mark, then the raw bytes of the string's UTF-16 units in host byte order.
            return "\xff\xfe" + QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        };
        const QString text = QStringLiteral("[MAIN]\r\nComPort='COM 3'\r\nKto=Łukasz ✓\r\n");
        const QString added = text + QStringLiteral("Technik=Łó\r\n");
        const QString who = QStringLiteral("Łukasz ✓");
        QTest::newRow("UTF-16LE") << u16(text) << u16(added) << who;
        // A stray last byte in a UTF-16 file is kept after the written text.
        QTest::newRow("UTF-16LE, odd length") << u16(text) + 'A' << u16(added) + 'A' << who;
        QTest::newRow("UTF-8") << "\xef\xbb\xbf" + text.toUtf8() << "\xef\xbb\xbf" + added.toUtf8() << who;
        QTest::newRow("UTF-8 without a mark") << text.toUtf8() << added.toUtf8() << who;
        const QByteArray cp1250 = "\xef\xbb\xbf[MAIN]\r\n; \xb3\xf3\xea\r\nComPort='COM 3'\r\n";
        // The mark is kept, but the text behind it is read as code page 1250: Kto is absent here,
        // and the new value is written in that code page.
        QTest::newRow("UTF-8 mark, code page 1250") << cp1250 << cp1250 + "Technik=\xa3\xf3\r\n" << QString();
        const QByteArray unmarked = "[MAIN]\r\nComPort='COM 3'\r\nKto=\xa3ukasz\r\n";
        QTest::newRow("no mark, code page 1250") << unmarked << unmarked + "Technik=\xa3\xf3\r\n" << "Łukasz";
        const QByteArray ascii = "[MAIN]\r\nComPort='COM 3'\r\n";
        // A plain ASCII file gets the new value in code page 1250, as the expected Technik bytes
        // show.
        QTest::newRow("no mark, ASCII") << ascii << ascii + "Technik=\xa3\xf3\r\n" << QString();
    }
    void aMarkedFileKeepsItsEncoding()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, who);
        writeFile(path(), before);
        ProfileFile ini(path());
        QVERIFY(ini.load());
        QCOMPARE(ini.readString("main", "comport"), QStringLiteral("COM 3"));
        QCOMPARE(ini.readString("main", "kto"), who);
        ini.writeString("MAIN", "Technik", QStringLiteral("Łó"));
        QVERIFY(ini.save());
        QCOMPARE(readFile(path()), after);
    }

    void writingANewSectionAppendsIt()
    {
        writeFile(path(), "[PORTS]\nCOM9=/dev/pts/4");
        ProfileFile ini(path());
        QVERIFY(ini.load());
        ini.writeString("MAIN", "ComPort", "'COM 1'");
        QVERIFY(ini.save());
        // The old text is kept to its last byte; a CRLF ends its unterminated last line before the
        // new section is appended.
        QCOMPARE(readFile(path()), QByteArray("[PORTS]\nCOM9=/dev/pts/4\r\n[MAIN]\r\nComPort='COM 1'\r\n"));
    }

    void writingCreatesAMissingFileWithCrLf()
    {
        ProfileFile ini(path());
        QVERIFY(ini.load());
        ini.writeString("MAIN", "ComPort", "'COM 1'");
        ini.writeString("MAIN", "DetectCOM", "1");
        QVERIFY(ini.save());
        // A file created from nothing uses CRLF throughout.
        QCOMPARE(readFile(path()), QByteArray("[MAIN]\r\nComPort='COM 1'\r\nDetectCOM=1\r\n"));
    }

    void aFailedSaveLeavesTheOldFileAndSaysWhy()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("QOVMS.ini");
        writeFile(file, "[MAIN]\nComPort='COM 3'\n");
        ProfileFile ini(file);
        QVERIFY(ini.load());
        ini.writeString("MAIN", "ComPort", "'COM 4'");
        // A folder where the file should be: nothing can be written there.
        ProfileFile blocked(dir.path());
        blocked.writeString("MAIN", "ComPort", "'COM 4'");
        QVERIFY(!blocked.save());
        QVERIFY(!blocked.errorString().isEmpty());
        QCOMPARE(readFile(file), QByteArray("[MAIN]\nComPort='COM 3'\n"));
    }

    void aReadOnlyFolderKeepsAWritableFile_data()
    {
        QTest::addColumn<bool>("fileWritable");
        QTest::newRow("writable file: written in place") << true;
        QTest::newRow("read-only file: refused, old file kept") << false;
    }
    void aReadOnlyFolderKeepsAWritableFile()
    {
        QFETCH(bool, fileWritable);
        QTemporaryDir dir;
        const QString file = dir.filePath("QOVMS.ini");
        writeFile(file, "[MAIN]\r\nComPort='COM 3'\r\n");
        // The folder is made read-only after the file's permissions are set, so the save cannot
        // create any new file beside it.
        QFile::setPermissions(file, fileWritable ? kWritable : kReadOnly);
        const bool meaningful = makeReadOnly(dir.path());
        auto restore = qScopeGuard([&] { QFile::setPermissions(dir.path(), kWritable); });
        if (!meaningful)
            QSKIP("this user may write into any folder; run as an ordinary user");
        ProfileFile ini(file);
        QVERIFY(ini.load());
        ini.writeString("MAIN", "ComPort", "'COM 4'");
        // A writable file is rewritten in place; a read-only one is refused with a reason.
        QCOMPARE(ini.save(), fileWritable);
        QCOMPARE(readFile(file), fileWritable ? QByteArray("[MAIN]\r\nComPort='COM 4'\r\n")
                                              : QByteArray("[MAIN]\r\nComPort='COM 3'\r\n"));
        QCOMPARE(ini.errorString().isEmpty(), fileWritable);
        // No temporary or backup file is left in the folder either way.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"QOVMS.ini"});
    }

    void programFolders_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("portable");
        // Portable only when the program's folder is writable, or read-only but holding a writable
        // settings file; an installed tree or a system folder is never portable.
        QTest::newRow("a folder of one's own") << "own" << true;
        QTest::newRow("read-only folder") << "read-only" << false;
        QTest::newRow("read-only folder, writable settings file") << "read-only with settings" << true;
        QTest::newRow("read-only folder and settings file") << "read-only with read-only settings" << false;
        QTest::newRow("bin of an installed tree") << "installed" << false;
        QTest::newRow("system program folder") << "system" << false;
    }
    void programFolders()
    {
        QFETCH(QString, layout);
        QFETCH(bool, portable);
        QTemporaryDir dir;
        QString program = dir.filePath("veskor");
        QVERIFY(QDir().mkpath(program));
        if (layout == "installed") {
            program = dir.filePath("usr/bin");
            QVERIFY(QDir().mkpath(program));
            QVERIFY(QDir().mkpath(dir.filePath("usr/share/applications")));
            writeFile(dir.filePath("usr/share/applications/veskor.desktop"), "[Desktop Entry]\n");
        } else if (layout == "system") {
            // Writable for root and administrators, and still not the program's own.
            const QString programFiles = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramFiles"));
            // Under the program files folder where that variable is set, else /usr/bin, which
            // already exists.
            program = programFiles.isEmpty() ? QStringLiteral("/usr/bin") : programFiles + "/" + QFileInfo(dir.path()).fileName();
            QDir().mkpath(program);
        } else if (layout.startsWith("read-only")) {
            if (layout.endsWith("settings"))
                writeFile(QDir(program).filePath("QOVMS.ini"), "[PORTS]\r\nCOM9=/dev/pts/7\r\n");
            if (layout.endsWith("read-only settings")) {
                // The configurations folder beside the program is made before the folder turns
                // read-only, for openFolder to offer later.
                QVERIFY(QDir(program).mkdir("Konfiguracje"));
                QFile::setPermissions(QDir(program).filePath("QOVMS.ini"), kReadOnly);
            }
            const bool meaningful = makeReadOnly(program);
            if (!meaningful)
                QSKIP("this user may write into any folder; run as an ordinary user");
        }
        // Makes the folder writable again so that QTemporaryDir can remove it, and removes a
        // folder made under program files.
        auto restore = qScopeGuard([&] {
            QFile::setPermissions(dir.filePath("veskor"), kWritable);
            if (layout == "system" && program != "/usr/bin")
                QDir(program).removeRecursively();
        });

        const ProgramFolders folders = ProgramFolders::forProgramIn(program);
        QCOMPARE(folders.portable, portable);
        QCOMPARE(ProgramFolders::isSystemProgramFolder(program), layout == "system");
        // isBelowAny compares whole path components: /optika is not below /opt, while /opt counts
        // as below itself.
        QVERIFY(!ProgramFolders::isBelowAny("/optika/veskor", {"/opt"}) && ProgramFolders::isBelowAny("/opt", {"/opt"}));
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        if (portable) {
            QCOMPARE(folders.settingsFile, program + "/QOVMS.ini");
            QCOMPARE(folders.configurations, program + "/Konfiguracje");
        } else if (home == m_dir.filePath("home")) { // Windows asks the system, not HOME
            QCOMPARE(folders.settingsFile, home + "/.config/Veskor/QOVMS.ini");
            QCOMPARE(folders.configurations, home + "/Documents/Konfiguracje");
        } else {
            QVERIFY(folders.settingsFile.endsWith("/Veskor/QOVMS.ini"));
            QVERIFY(folders.configurations.endsWith("/Konfiguracje"));
        }
        // Deciding must leave no probe file behind: at most the settings file remains.
        if (layout != "system") // the decision left nothing behind
            QVERIFY(QDir(program).entryList(QDir::Files).size() <= 1);

        // What lies beside the program is where the user's own settings and files start.
        if (layout.endsWith("read-only settings") && home == m_dir.filePath("home")) {
            QFile::remove(folders.settingsFile);
            // With no user settings yet, startUserSettings copies the file beside the program, and
            // openFolder still offers the program's Konfiguracje.
            QVERIFY(folders.startUserSettings());
            QCOMPARE(readFile(folders.settingsFile), QByteArray("[PORTS]\r\nCOM9=/dev/pts/7\r\n"));
            QCOMPARE(folders.openFolder(), program + "/Konfiguracje");
            // Once the user has their own, neither the administrator's file nor folder is used again.
            writeFile(folders.settingsFile, "[MAIN]\r\n");
            // A user file already there is left as it is.
            QVERIFY(folders.startUserSettings());
            QCOMPARE(readFile(folders.settingsFile), QByteArray("[MAIN]\r\n"));
            QVERIFY(QDir().mkpath(folders.configurations));
            writeFile(folders.configurations + "/wzor.qovsms", "x");
            // Once the user's own folder holds a file, that folder is the one offered.
            QCOMPARE(folders.openFolder(), folders.configurations);
        }
        // The user's folders are made when first needed (not the real user's here).
        if (portable || home == m_dir.filePath("home")) {
            // The save must succeed although the settings path's folders may not exist yet; the
            // error string is printed if it does not.
            ProfileFile ini(folders.settingsFile);
            ini.writeString("MAIN", "DetectCOM", "1");
            QVERIFY2(ini.save(), qPrintable(ini.errorString()));
        }
    }
};

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
