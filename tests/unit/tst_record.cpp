/*
 * Tests the journal's CSV rows, the protocol's file name and page, the 523-byte configuration file
 * and the helpers for text fields, phone numbers and integers. A separate CSV reader parses what
 * the journal wrote, so a bug in its quoting is caught rather than mirrored. Image builds the
 * expected file from the offset table on its own, and distinctRecord and distinctImage describe
 * the same content, so save and load are each checked against the other. Tests that take away
 * write rights give them back before checking, and skip when run as root. Waiting files made in
 * QStandardPaths test mode are removed at the end.
 */
#include "ConfigurationFile.h"
#include "IntegerText.h"
#include "Journal.h"
#include "ProtocolReport.h"
#include "TUstawienie.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {
// RFC 4180 with ";", written apart from the journal's writer: rows of fields.
QList<QStringList> readCsv(const QString &text)
{
    // Starts with one empty row, which collects fields until the first CRLF. A field is added only
    // at a ';' or a CRLF outside quotes, so the text must end in CRLF for its last field to count.
    // Example: "a;\"b\"\"c\"\r\n" gives one row, a and b"c.
    QList<QStringList> rows{{}};
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QString next = text.mid(i + 1, 1);
        // Inside quotes, a doubled quote is one literal quote; i moves past the second so it does
        // not close the field.
        if (quoted && c == '"' && next == "\"") {
            field += text[++i];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ';' || (c == '\r' && next == "\n"))) {
            // exchange passes the finished field on and leaves field empty for the next one.
            rows.last() << std::exchange(field, QString());
            // On CRLF a new row is opened and the LF is skipped. A bare CR is not a row end and
            // stays in the field.
            if (c == '\r')
                rows << QStringList(), ++i;
        } else {
            field += c;
        }
    }
    rows.removeLast(); // after the last CRLF
    return rows;
}

// A successful entry that differs only in its serial; the tests look for that serial in column 5
// of each row.
Journal::Entry entryOf(const QString &serial)
{
    Journal::Entry e;
    e.start = QDateTime::currentDateTime();
    e.program = QStringLiteral("veskor-cli 02.01");
    e.serial = serial;
    e.operation = QStringLiteral("zapis");
    e.result = Journal::resultWord(Journal::Result::Success);
    return e;
}

// A file image written straight from the offset table, without the record type.
class Image {
public:
    // 523 zero bytes, so unused tails of fields stay zero, as in a file saved from a cleared
    // record.
    Image() : bytes(523, '\0') {}
    // Writes a length byte at offset and the value after it; capacity is the field's size without
    // that byte, so the field spans capacity + 1 bytes.
    void str(int offset, int capacity, const QByteArray &value)
    {
        // If the check fails inside this void helper, QVERIFY returns at once, and the image keeps
        // no partial value.
        QVERIFY(value.size() <= capacity);
        bytes[offset] = char(value.size());
        bytes.replace(offset + 1, value.size(), value);
    }
    void byte(int offset, int value) { bytes[offset] = char(value); }
    QByteArray bytes;
};

// Every field differs from its neighbours, so a shifted or swapped offset in load or save breaks
// some comparison.
TUstawienie distinctRecord()
{
    TUstawienie r = emptyConfiguration();
    r.Identyfikator.setText("40012345");
    r.Pin.setText("12345678");
    r.Centrum.setText("+48601000310");
    r.AccessCode.setText("7315");
    r.MeterPassword.setText("hasło     ");
    r.Harmonogram_rodzaj = 1;
    r.Harmonogram_dzien = 28;
    r.Harmonogram_godzina = 23;
    r.Harmonogram_minuta = 59;
    for (int n = 0; n < 4; ++n)
        r.Modem[n].setText(QStringLiteral("AT+CMD%1").arg(n + 1));
    // Each phone is "+486010000" and a two-digit index, 12 characters. The periods 2, 3 and 5 give
    // S, C and L different patterns, so mixed-up arrays show.
    for (int n = 0; n < 16; ++n) {
        r.Telefony[n].setText(QStringLiteral("+486010000%1").arg(n, 2, 10, QLatin1Char('0')));
        r.S[n] = n % 2 == 0;
        r.C[n] = n % 3 == 0;
        r.L[n] = n % 5 == 0;
    }
    r.AllNumbers = true;
    return r;
}

// The same content as distinctRecord, placed by hand. Fields follow one another: 0+9=9, 9+9=18,
// 18+16=34, 34+5=39, 39+11=50. The four schedule bytes are at 50–53, the modems at 54 in steps of
// 41, the phones at 218 in steps of 16 up to 474. S, C and L take 16 bytes each from 474, and
// AllNumbers is at 522.
Image distinctImage()
{
    Image im;
    im.str(0, 8, "40012345");
    im.str(9, 8, "12345678");
    im.str(18, 15, "+48601000310");
    im.str(34, 4, "7315");
    // The code-page bytes of the same ten-character password as in distinctRecord, trailing spaces
    // included.
    im.str(39, 10, "has\xb3o     ");
    im.byte(50, 1);
    im.byte(51, 28);
    im.byte(52, 23);
    im.byte(53, 59);
    for (int n = 0; n < 4; ++n)
        im.str(54 + 41 * n, 40, "AT+CMD" + QByteArray::number(n + 1));
    for (int n = 0; n < 16; ++n) {
        im.str(218 + 16 * n, 15, "+486010000" + QByteArray::number(n).rightJustified(2, '0'));
        im.byte(474 + n, n % 2 == 0);
        im.byte(490 + n, n % 3 == 0);
        im.byte(506 + n, n % 5 == 0);
    }
    im.byte(522, 1);
    return im;
}
} // namespace

class TestRecord : public QObject {
    Q_OBJECT
private:
    // Shared by the tests that name their own files; tests that need a clean tree make a
    // QTemporaryDir of their own.
    QTemporaryDir dir;

private slots:
    // Rows come back whole, from several writers at once; the mark and the header come
    // once; a row that cannot be written waits for the next append that can.
    void theJournalKeepsEveryRowWhole()
    {
        QTemporaryDir dir;
        // A plain file named like the journal's folder, so the first append cannot open the
        // journal.
        writeFile(dir.filePath("teczka"), "a file where the folder should be");
        Journal::Entry e;
        e.start = QDateTime::currentDateTime();
        e.file = QStringLiteral("wzór; \"nowy\"\r\nłącze.qovsms");
        e.result = QStringLiteral("Błąd: ;\"");
        e.port = QStringLiteral("COM 9; sonda 2"); // a ";" alone must be quoted too
        e.detail = QStringLiteral("zapis 11 z 23");
        e.protocol = QStringLiteral("40012345-20261213-051412.pdf");
        const QString waitingPath = dir.filePath("dane/dziennik-oczekujace.csv");
        Journal waiting(dir.filePath("teczka/dziennik.csv"), waitingPath);
        // The failure must give a reason; the row goes to the waiting file.
        QVERIFY(!waiting.append(e) && !waiting.errorString().isEmpty());
        QFile::remove(dir.filePath("teczka"));
        QVERIFY(!waiting.append(e)); // a named journal's folder that is not there is a share away: not made
        QVERIFY(QDir(dir.path()).mkdir("teczka"));
        // The third append also writes the two rows that waited, so the waiting journal adds 3
        // rows in all.
        QVERIFY(waiting.append(e)); // and the ones before it
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&] {
                Journal j(dir.filePath("teczka/dziennik.csv"), waitingPath);
                for (int i = 0; i < 10; ++i)
                    QVERIFY(j.append(e));
            });
        for (std::thread &w : writers)
            w.join();
        const QByteArray bytes = readFile(dir.filePath("teczka/dziennik.csv"));
        // The three-byte mark is only at the very start. A writer that took the file for new would
        // write a second one further on.
        QVERIFY(bytes.startsWith("\xef\xbb\xbf") && bytes.lastIndexOf("\xef\xbb\xbf") == 0);
        const QList<QStringList> rows = readCsv(QString::fromUtf8(bytes.mid(3)));
        // Header, the 3 rows from the waiting journal and 4 × 10 from the threads: 44 rows. Each
        // one must read back equal to e.fields() despite the ';', quotes and CRLF in its values.
        QCOMPARE(rows.size(), 1 + 3 + 40);
        QCOMPARE(rows.first(), Journal::header());
        QCOMPARE(rows.first().mid(12), QStringList({"Szczegóły", "Protokół"})); // new columns at the end
        QCOMPARE(rows.at(1).mid(12), QStringList({e.detail, e.protocol}));
        for (const QStringList &row : rows.mid(1))
            QVERIFY(row == e.fields());
    }

    // A last line ending in a bare CR gets its LF, not a blank row; a journal named as
    // its own waiting file never reads its rows back in.
    void aJournalsOwnEndIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("dziennik.csv");
        // The hand-edited last line ends in a bare CR, with no LF.
        writeFile(path, "\xef\xbb\xbf" + Journal::csvRow(Journal::header()) + "r\u0119cznie;x\r");
        // The journal and its waiting file are the same path, so rows already in the journal must
        // not be read back as waiting rows and written again.
        Journal j(path, path);
        QVERIFY(j.append(entryOf("40000001")) && j.append(entryOf("40000002")));
        const QByteArray bytes = readFile(path);
        // Only the missing LF is added, and the next row follows it directly; a second CR would
        // make a blank row.
        QVERIFY(bytes.contains("cznie;x\r\n2") && !bytes.contains("\r\r"));
        // Header, the hand-written row and the two new ones; no row is copied twice.
        QCOMPARE(readCsv(QString::fromUtf8(bytes.mid(3))).size(), 4);
    }

    // A row waits for its own journal: another journal's next append neither takes it nor
    // loses it; a named journal whose folder is away (a share not mounted) gets no folder made.
    void aWaitingRowGoesIntoItsOwnJournal()
    {
        // The default waiting paths resolve under the test folders, not the user's real data
        // folder.
        QStandardPaths::setTestModeEnabled(true); // the waiting files go to the test's own data folder
        QTemporaryDir dir;
        const QString a = dir.filePath("udzial/a.csv"), b = dir.filePath("b.csv");
        QVERIFY(Journal::defaultWaitingPath(a) != Journal::defaultWaitingPath(b));
        Journal first(a);
        // Folder a's "udzial" is missing, so the row for 40000001 waits, and the check after it
        // shows the folder was not made.
        QVERIFY(!first.append(entryOf("40000001")));
        QVERIFY(!QFileInfo::exists(dir.filePath("udzial")));
        Journal other(b);
        QVERIFY(other.append(entryOf("40000002")));
        // Each journal has its own waiting file, so b's append leaves a's row waiting.
        QVERIFY(!readFile(b).contains("40000001"));
        QVERIFY(QDir(dir.path()).mkdir("udzial")); // the share is back
        Journal later(a);
        QVERIFY(later.append(entryOf("40000003")));
        const QList<QStringList> rows = readCsv(QString::fromUtf8(readFile(a).mid(3)));
        // Header, then the waiting row, then the new one, in that order.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).at(5), QStringLiteral("40000001"));
        QCOMPARE(rows.at(2).at(5), QStringLiteral("40000003"));
        // The waiting files are outside the temporary dir, so they are removed here.
        QFile::remove(Journal::defaultWaitingPath(a));
        QFile::remove(Journal::defaultWaitingPath(b));
    }

    // A row that cannot be appended waits on disk, for the next program that can,
    // with the system's reason; a folder that takes no new file still takes rows; a
    // last line without its end (edited by hand) keeps it to itself.
    void aRowThatCannotBeAppendedWaitsOnDisk_data()
    {
        QTest::addColumn<QString>("hindrance");
        QTest::newRow("a read-only journal") << "journal";
        QTest::newRow("a folder that takes no new file") << "folder";
        QTest::newRow("nothing in the way") << "";
    }
    void aRowThatCannotBeAppendedWaitsOnDisk()
    {
        QFETCH(QString, hindrance);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("wspolny"));
        const QString path = dir.filePath("wspolny/dziennik.csv");
        const QString waitingPath = dir.filePath("dane/dziennik-oczekujace.csv");
        writeFile(path, "\xef\xbb\xbf" + Journal::csvRow(Journal::header()) + "dopisane ręcznie;x");
        const auto rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // "journal" makes the file read-only; "folder" takes write rights from the folder and
        // keeps them on the file; "" changes nothing.
        QFile::setPermissions(hindrance == "journal" ? path : dir.filePath("wspolny"),
                              hindrance == "journal" ? QFile::ReadOwner : hindrance == "folder" ? rw & ~QFile::WriteOwner : rw);
        QFile probe(path);
        // Opening the file ourselves gives the system's own message, or none if it opens. With the
        // "folder" case it opens, because an existing file needs no new folder entry.
        const QString systemReason = probe.open(QIODevice::ReadWrite) ? QString() : probe.errorString();
        probe.close();
        Journal window(path, waitingPath);
        const bool appended = window.append(entryOf("40000001"));
        // Write rights come back before any check, since a failing check returns at once and would
        // leave the file read-only.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(appended, systemReason.isEmpty());
        // Root can write a read-only file, so the failure this case looks for cannot happen.
        if (hindrance == "journal" && appended)
            QSKIP("running as root: a read-only journal does not stop us");
        QVERIFY2(window.errorString().startsWith(systemReason) && !window.errorString().contains("zajęty"),
                 qPrintable(window.errorString()));
        // Only the journal is in the shared folder; no temporary or lock file is left behind,
        // whether or not the append worked.
        QCOMPARE(QDir(dir.filePath("wspolny")).entryList(QDir::Files), QStringList("dziennik.csv"));
        QFile::setPermissions(dir.filePath("wspolny"), rw);

        Journal cli(path, waitingPath); // another program, later
        QVERIFY2(cli.append(entryOf("40000002")), qPrintable(cli.errorString()));
        const QList<QStringList> rows = readCsv(QString::fromUtf8(readFile(path).mid(3)));
        // Header, the hand-edited row kept whole, the waiting or directly written 40000001, then
        // 40000002. The unterminated last line was ended before the new rows.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1), QStringList({"dopisane ręcznie", "x"}));
        QCOMPARE(rows.at(2).at(5), QStringLiteral("40000001"));
        QCOMPARE(rows.at(3).at(5), QStringLiteral("40000002"));
        // QFileInfo gives 0 both for a waiting file that was emptied and for one never made.
        QCOMPARE(QFileInfo(waitingPath).size(), 0); // nothing waits twice
    }

    // Every cell reads as text in a spreadsheet, and no raw control byte goes in
    // (a serial number comes from the module); quoting stays RFC 4180's.
    void aCellIsReadAsText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("written");
        // A leading '=' gets an apostrophe. The quotes in it then need RFC 4180 quoting: the whole
        // cell is wrapped and each quote doubled.
        QTest::newRow("a formula") << "=HYPERLINK(\"x\")" << QByteArray("\"'=HYPERLINK(\"\"x\"\")\"");
        QTest::newRow("a plus") << "+48601" << QByteArray("'+48601");
        QTest::newRow("a minus") << "-2+3" << QByteArray("'-2+3");
        QTest::newRow("an at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
        QTest::newRow("a TAB before one") << "\t=1" << QByteArray("'\t=1");
        QTest::newRow("a CR before one") << "\r=1" << QByteArray("\"'\r=1\"");
        QTest::newRow("a bare CR inside") << "a\rb" << QByteArray("\"a\rb\"");
        QTest::newRow("a minus inside") << "MKV 02.00-l" << QByteArray("MKV 02.00-l");
        // fromLatin1 with a length of 6 keeps the NUL that would end a plain C string. Each
        // control is written as its two lowercase hex digits in angle brackets.
        QTest::newRow("NUL and ESC from a module") << QString::fromLatin1("40\0" "12\x1b", 6) << QByteArray("40<00>12<1b>");
        QTest::newRow("DEL and a C1 control") << QStringLiteral("a\u007f\u0085b") << QByteArray("a<7f><85>b");
    }
    void aCellIsReadAsText()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, written);
        QCOMPARE(Journal::csvRow({field, "x"}), written + ";x\r\n");
    }

    // The protocol stays in its folder: its name keeps the serial number's letters and
    // digits only (it comes from the module), then the local date and time.
    void theProtocolStaysInItsFolder_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("name");
        QTest::newRow("a serial number") << "40012345" << "40012345-20260307-094105.pdf";
        // Only letters and digits stay: "../../zz" keeps "zz", so no separator or ".." can place
        // the file outside its folder.
        QTest::newRow("two folders up") << "../../zz" << "zz-20260307-094105.pdf";
        QTest::newRow("a folder of its own") << "x/y" << "xy-20260307-094105.pdf";
        QTest::newRow("Windows separators and a drive") << "C:\\..\\" << "C-20260307-094105.pdf";
        // Nothing is left of "../", so the name falls back to "modul".
        QTest::newRow("nothing of it left") << "../" << "modul-20260307-094105.pdf";
    }
    void theProtocolStaysInItsFolder()
    {
        QFETCH(QString, serial);
        QFETCH(QString, name);
        QCOMPARE(ProtocolReport::fileName(serial, QDateTime(QDate(2026, 3, 7), QTime(9, 41, 5))), name);
    }

    // The page as a supervisor files it: the time with its offset, the program, the rights
    // in the window's words, the secrets a latched module is sent only as set, signatures.
    void theProtocolIsADocument_data()
    {
        QTest::addColumn<bool>("latched");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        // Tags are stripped from the page, so a label and its cell run together, as in "PIN" +
        // "ustawiony". "3+48700100200taknie" is the third phone row: its number, C yes, S no.
        const QStringList always = {"ProgramVeskor 02.01", "PINustawiony",
                                    "C – zezwól na otrzymanie SMS po połączeniu, S – uwzględnij w harmonogramie",
                                    "Podpis technika", "Podpis odbiorcy", "3+48700100200taknie"};
        QTest::newRow("a latched module")
            << true << true << always + QStringList{"Kod autoryzacyjnyustawiony", "Hasło do licznikaustawione",
                                            "L – zezwól na sterowanie wyłącznikiem mocy", "3+48700100200taknietak"}
            << QStringList{"7315", "hasło"};
        QTest::newRow("another module") << false << false << always << QStringList{"Kod autoryzacyjny", "Hasło", "L – "};
        // The secrets are listed as set, but with no L column.
        QTest::newRow("a latched module without the extended book") // MKV 01.15l: sent the secrets, no right L
            << true << false << always + QStringList{"Kod autoryzacyjnyustawiony", "Hasło do licznikaustawione"}
            << QStringList{"L – "};
    }
    void theProtocolIsADocument()
    {
        QFETCH(bool, latched);
        QFETCH(bool, extended);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        ProtocolReport::Content c;
        c.entry.start = QDateTime(QDate(2026, 3, 7), QTime(9, 41, 5), QTimeZone(3600));
        c.entry.program = QStringLiteral("Veskor 02.01");
        c.written = distinctRecord();
        // distinctRecord gives index 2 S true, C and L false; these lines set C and L and clear S,
        // so row 3 reads tak, nie, and tak in the L column.
        c.written.C[2] = true;
        c.written.S[2] = false;
        c.written.L[2] = true;
        c.written.Telefony[2].setText("+48700100200");
        // extended and latched come from the data row; the other value stays the same in all rows.
        c.traits = {8, extended, latched};
        c.verified = true;
        qputenv("TZ", "Europe/Warsaw"); // the page shows local time, as the journal does
        // Removes every "<...>" so only the visible text is searched.
        const QString page = ProtocolReport::html(c).remove(QRegularExpression("<[^>]*>"));
        // Local time with its offset, as the journal shows it (Windows takes no TZ from the environment).
        const QString when = Journal::timeText(c.entry.start);
        // start has a +01:00 offset, but the local hour depends on the zone in use. So the hour is
        // left open, and the page must show the same text Journal::timeText gives.
        QVERIFY2(page.contains("Data i czas" + when) &&
                     QRegularExpression("\\A2026-03-07T\\d\\d:41:05(Z|[+-]\\d\\d:\\d\\d)\\z").match(when).hasMatch(),
                 qPrintable(when));
        for (const QString &text : shown)
            QVERIFY2(page.contains(text), qPrintable(text + " not in " + page));
        for (const QString &text : absent)
            QVERIFY2(!page.contains(text), qPrintable(text + " in " + page));
    }

    void savedFileMatchesTheOffsetTable()
    {
        const QString path = dir.filePath("golden.qovsms");
        QString error;
        QVERIFY2(ConfigurationFile::save(path, distinctRecord(), &error), qPrintable(error));
        // The saved bytes equal the hand-built image, byte for byte, all 523 of them.
        QCOMPARE(readFile(path), distinctImage().bytes);
    }

    void loadingTheImageGivesEveryField()
    {
        const QString path = dir.filePath("image.qovsms");
        writeFile(path, distinctImage().bytes);
        TUstawienie r = emptyConfiguration();
        // Each field is compared one by one, so a failure names the field that was read from the
        // wrong offset.
        QCOMPARE(ConfigurationFile::load(path, r), ConfigurationFile::LoadResult::Loaded);
        const TUstawienie expected = distinctRecord();
        QCOMPARE(r.Identyfikator.text(), QStringLiteral("40012345"));
        QCOMPARE(r.Pin.text(), QStringLiteral("12345678"));
        QCOMPARE(r.Centrum.text(), QStringLiteral("+48601000310"));
        QCOMPARE(r.AccessCode.text(), QStringLiteral("7315"));
        QCOMPARE(r.MeterPassword.text(), QStringLiteral("hasło     "));
        QCOMPARE(int(r.Harmonogram_rodzaj), 1);
        QCOMPARE(int(r.Harmonogram_dzien), 28);
        QCOMPARE(int(r.Harmonogram_godzina), 23);
        QCOMPARE(int(r.Harmonogram_minuta), 59);
        for (int n = 0; n < 4; ++n)
            QCOMPARE(r.Modem[n].text(), expected.Modem[n].text());
        for (int n = 0; n < 16; ++n) {
            QCOMPARE(r.Telefony[n].text(), expected.Telefony[n].text());
            QCOMPARE(bool(r.S[n]), bool(expected.S[n]));
            QCOMPARE(bool(r.C[n]), bool(expected.C[n]));
            QCOMPARE(bool(r.L[n]), bool(expected.L[n]));
        }
        QVERIFY(r.AllNumbers);
    }

    void zeroFileIsAnEmptyConfiguration()
    {
        TUstawienie r = distinctRecord();
        // All-zero bytes overwrite every field of a full record: zero lengths give empty texts and
        // zero bytes give false. Nothing is kept from before.
        QVERIFY(ConfigurationFile::fromBytes(QByteArray(523, '\0'), r));
        QVERIFY(r.Identyfikator.isEmpty() && r.Pin.isEmpty() && r.Centrum.isEmpty());
        QVERIFY(r.AccessCode.isEmpty() && r.MeterPassword.isEmpty());
        QCOMPARE(int(r.Harmonogram_rodzaj), 0);
        for (int n = 0; n < 16; ++n)
            QVERIFY(r.Telefony[n].isEmpty() && !r.S[n] && !r.C[n] && !r.L[n]);
        QVERIFY(!r.AllNumbers);
    }

    void aShortFileIsRefusedAndChangesNothing()
    {
        const QString path = dir.filePath("short.qovsms");
        // One byte short of 523, filled with 7s, so any partial read would change the record that
        // is checked next.
        writeFile(path, QByteArray(522, '\x07'));
        TUstawienie r = distinctRecord();
        QCOMPARE(ConfigurationFile::load(path, r), ConfigurationFile::LoadResult::TooShort);
        QCOMPARE(ConfigurationFile::toBytes(r), distinctImage().bytes);

        writeFile(path, QByteArray());
        QCOMPARE(ConfigurationFile::load(path, r), ConfigurationFile::LoadResult::TooShort);
        QCOMPARE(ConfigurationFile::toBytes(r), distinctImage().bytes);
    }

    void aLongFileGivesItsFirst523Bytes()
    {
        const QString path = dir.filePath("long.qovsms");
        // 77 bytes past the end; only the first 523 are read, and saving again gives back exactly
        // the image.
        writeFile(path, distinctImage().bytes + QByteArray(77, '\xff'));
        TUstawienie r = emptyConfiguration();
        QCOMPARE(ConfigurationFile::load(path, r), ConfigurationFile::LoadResult::Loaded);
        const QString again = dir.filePath("again.qovsms");
        QVERIFY(ConfigurationFile::save(again, r));
        QCOMPARE(readFile(again), distinctImage().bytes);
    }

    void aMissingFileSaysWhy()
    {
        TUstawienie r = distinctRecord();
        QString error;
        QCOMPARE(ConfigurationFile::load(dir.filePath("none.qovsms"), r, &error),
                 ConfigurationFile::LoadResult::CannotOpen);
        QVERIFY(!error.isEmpty());
        QCOMPARE(ConfigurationFile::toBytes(r), distinctImage().bytes);
    }

    void aFailedSaveKeepsThePreviousFile()
    {
        QTemporaryDir target;
        const QString path = target.filePath("keep.qovsms");
        writeFile(path, distinctImage().bytes);
        // Read and search rights but no write on the folder, so the save cannot make a new file
        // next to the old one.
        QFile::setPermissions(target.path(), QFile::ReadOwner | QFile::ExeOwner);
        QString error;
        const bool saved = ConfigurationFile::save(path, emptyConfiguration(), &error);
        // Rights come back before the checks so the folder can be removed, and a failure does not
        // leave it locked.
        QFile::setPermissions(target.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (saved)
            QSKIP("running as root: a read-only folder does not stop us");
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), distinctImage().bytes);
    }

    void aSaveIntoAMissingFolderFailsWithAReason()
    {
        QString error;
        QVERIFY(!ConfigurationFile::save(dir.filePath("no/such/folder/x.qovsms"), distinctRecord(), &error));
        QVERIFY(!error.isEmpty());
    }

    void oversizedLengthBytesAreClampedToTheField()
    {
        // Every length byte 255: each value stops at its own field's end.
        QByteArray bytes = distinctImage().bytes;
        // Each string field's length byte: the five single fields, then the four modems at 54 +
        // 41n.
        for (int offset : {0, 9, 18, 34, 39, 54, 95, 136, 177})
            bytes[offset] = char(255);
        for (int n = 0; n < 16; ++n)
            bytes[218 + 16 * n] = char(255);
        TUstawienie r = emptyConfiguration();
        QVERIFY(ConfigurationFile::fromBytes(bytes, r));
        QCOMPARE(r.Identyfikator.bytes(), bytes.mid(1, 8));
        QCOMPARE(r.AccessCode.bytes(), bytes.mid(35, 4));
        QCOMPARE(r.MeterPassword.bytes(), bytes.mid(40, 10));
        QCOMPARE(r.Modem[3].bytes(), bytes.mid(178, 40));
        // Phone 15's length byte is at 218 + 16·15 = 458, so its value is bytes 459–473.
        QCOMPARE(r.Telefony[15].bytes(), bytes.mid(459, 15));
        QCOMPARE(r.Telefony[15].size(), 15);
        // Only 12 characters were written there; a length of 255, clamped to 15, also takes the
        // three zero bytes of the tail as text.
        QCOMPARE(r.Centrum.text().size(), 15);
        QCOMPARE(r.Pin.bytes(), bytes.mid(10, 8));
    }

    void aShorterValueKeepsTheTailAndTheLengthDecides()
    {
        TUstawienie r = emptyConfiguration();
        r.Pin.setText("12345678");
        r.Pin.setText("99");
        QCOMPARE(r.Pin.text(), QStringLiteral("99"));
        // The first two bytes are replaced and the old tail stays; only the length byte says the
        // text is "99".
        QCOMPARE(QByteArray(r.Pin.chars, 8), QByteArray("99345678"));
        r.Modem[0].setText(QString(50, QLatin1Char('x')));
        QCOMPARE(r.Modem[0].size(), 40);
        QCOMPARE(r.Modem[1].size(), 0); // nothing ran over into the next field
    }

    void booleansReadAnyNonZeroAsTrue()
    {
        QByteArray bytes(523, '\0');
        bytes[474] = char(0x80);
        // Offset 474 is S[0] and 522 is AllNumbers; any non-zero byte reads as true.
        bytes[522] = char(2);
        TUstawienie r = emptyConfiguration();
        QVERIFY(ConfigurationFile::fromBytes(bytes, r));
        QVERIFY(r.S[0]);
        QVERIFY(r.AllNumbers);
        r.AllNumbers = true;
        // true is always written as 1, whatever byte was read.
        QCOMPARE(ConfigurationFile::toBytes(r).at(522), '\x01');
    }

    void polishLettersRoundTripThroughTheCodePage()
    {
        TUstawienie r = emptyConfiguration();
        r.MeterPassword.setText(QStringLiteral("Żółć"));
        QCOMPARE(r.MeterPassword.bytes(), QByteArray("\xaf\xf3\xb3\xe6"));
        QCOMPARE(r.MeterPassword.text(), QStringLiteral("Żółć"));
        r.MeterPassword.setText(QStringLiteral("a€b✓c"));
        QCOMPARE(r.MeterPassword.text(), QStringLiteral("a€b?c")); // € is in the code page, ✓ is not
        r.MeterPassword.setText(QStringLiteral("😀x"));
        // One character outside the 16-bit range becomes a single '?', not two.
        QCOMPARE(r.MeterPassword.text(), QStringLiteral("?x"));
        // The bytes the code page leaves undefined read as their C1 controls on every
        // system and come back as they were; so do their neighbours.
        r.MeterPassword.setBytes("\x81\x83\x88\x90\x98\xa0\x80\x9f");
        QCOMPARE(r.MeterPassword.text(), QStringLiteral("\u0081\u0083\u0088\u0090\u0098\u00a0\u20ac\u017a"));
        r.MeterPassword.setText(r.MeterPassword.text());
        QCOMPARE(r.MeterPassword.bytes(), QByteArray("\x81\x83\x88\x90\x98\xa0\x80\x9f"));
        // Neither character has a byte in the code page, so each is written as '?'.
        r.MeterPassword.setText(QStringLiteral("\u0080\uFFFD"));
        QCOMPARE(r.MeterPassword.bytes(), QByteArray("??"));
    }

    void phoneNumbersCarryThePrefix()
    {
        TUstawienie r = emptyConfiguration();
        storePhoneNumber(r.Telefony[0], "601234567");
        QCOMPARE(r.Telefony[0].text(), QStringLiteral("+48601234567"));
        // 16 digits after "+48" would be 19 characters, so only 12 digits are kept, to fill the
        // 15.
        storePhoneNumber(r.Telefony[1], "6012345678901234");
        QCOMPARE(r.Telefony[1].text(), QStringLiteral("+48601234567890")); // cut to 15
        QCOMPARE(shownPhoneNumber(r.Telefony[1]), QStringLiteral("601234567890"));
        r.Telefony[2].setText("0048601234567"); // whatever the first three characters are
        // Three characters are dropped whether or not they are "+48".
        QCOMPARE(shownPhoneNumber(r.Telefony[2]), QStringLiteral("8601234567"));
        QCOMPARE(shownPhoneNumber(r.Telefony[3]), QString());
        QCOMPARE(NumberLength, 9);
        // 15 characters in a phone field minus the three-character prefix leaves 12.
        QCOMPARE(SuffixLength, 12);
    }

    void integerTexts()
    {
        using namespace IntegerText;
        QCOMPARE(lenient(u" 5"), std::optional<qint32>(5));
        QCOMPARE(lenient(u"+7"), std::optional<qint32>(7));
        QCOMPARE(lenient(u"-1"), std::optional<qint32>(-1));
        QCOMPARE(lenient(u"5 "), std::nullopt);
        QCOMPARE(lenient(u"  "), std::nullopt);
        QCOMPARE(lenient(u"0x1"), std::nullopt);
        QCOMPARE(signedDecimal(u" 5"), std::nullopt);
        // The smallest qint32 is accepted; it is written as a subtraction so the literal fits in
        // an int.
        QCOMPARE(signedDecimal(u"-2147483648"), std::optional<qint32>(-2147483647 - 1));
        QCOMPARE(signedDecimal(u"2147483648"), std::nullopt);
        QCOMPARE(signedDecimal(u"99999999999999999999"), std::nullopt);
        QCOMPARE(signedDecimal(u"+"), std::nullopt);
        QVERIFY(isDigits(u"0123"));
        QVERIFY(!isDigits(u"+123"));
        QVERIFY(!isDigits(u"-123"));
        QVERIFY(!isDigits(u""));
        // Only ASCII 0–9 count, and an empty text is not digits.
        QVERIFY(!isDigits(u"١٢")); // other scripts' digits are not ours
    }
};

// Runs the tests with no application object; the tests here need no event loop.
QTEST_APPLESS_MAIN(TestRecord)
#include "tst_record.moc"
