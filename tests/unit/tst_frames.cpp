/*
 * Tests the Frames functions that build requests and read answers out of a buffer of received
 * bytes, and LineLog, which writes the line's traffic to a file. The tests check exact request
 * bytes, and that an answer counts only once its last byte is in. They check how payloads, serial
 * numbers and identifications are found among noise, echoed requests and repeated answers. They
 * also check that the log masks secret payloads however the bytes were split, that rotation keeps
 * the newest logs, and that versions order byte by byte.
 */
#include "Frames.h"
#include "LineLog.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <QTest>

using namespace Frames;

namespace {
// An answer as the module frames it: SOH, the code, STX, the payload in round brackets, then EOT.
QByteArray answer(const QByteArray &code, const QByteArray &payload)
{
    return SOH + code + STX + '(' + payload + ')' + EOT;
}
} // namespace

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void requestsHaveTheirExactBytes()
    {
        QCOMPARE(readRequest("G00"), QByteArray::fromHex("014730300204"));
        const QByteArray empty = writeRequest("S30", "");
        // Three control bytes, the three-character code and the two brackets make 8 bytes, even
        // with no payload.
        QCOMPARE(empty.size(), 8);
        QCOMPARE(empty, QByteArray("\x01S30\x02[]\x04"));
        QCOMPARE(writeRequest("S70", "05,1430"), QByteArray("\x01S70\x02[05,1430]\x04"));
    }

    void echoOfTheRequestCompletesNothing()
    {
        // The program's own request, echoed back into the buffer, must count neither as an answer
        // nor as an acknowledgement or read header; only the answer appended after it completes
        // the buffer.
        QByteArray buffer = readRequest("G10");
        QVERIFY(!hasAnswerEnd(buffer));
        QVERIFY(!hasAck(buffer));
        QVERIFY(!hasReadHeader(buffer, "G10"));
        buffer += answer("G10", "7315");
        QVERIFY(hasAnswerEnd(buffer));
        QVERIFY(hasReadHeader(buffer, "G10"));
        QCOMPARE(answerPayload(buffer), QByteArray("7315"));
    }

    void splitAnswerCompletesOnlyWithItsEnd()
    {
        const QByteArray whole = answer("G30", "+48601000310");
        QByteArray buffer;
        // Feeds the answer one byte at a time. Every prefix short of the last byte must stay
        // incomplete, and a failure prints the index it failed at.
        for (int i = 0; i < whole.size() - 1; ++i) {
            buffer += whole.at(i);
            QVERIFY2(!hasAnswerEnd(buffer), qPrintable(QString::number(i)));
        }
        buffer += whole.back();
        QVERIFY(hasAnswerEnd(buffer));
        QCOMPARE(answerPayload(buffer), QByteArray("+48601000310"));
    }

    void payloadEdgeCases()
    {
        QCOMPARE(answerPayload(""), QByteArray());
        QCOMPARE(answerPayload(")("), QByteArray()); // close before open
        // An open bracket with no close gives nothing either.
        QCOMPARE(answerPayload("(abc"), QByteArray());
        // A ")" inside a payload cuts it: nothing is escaped on this line.
        QCOMPARE(answerPayload(answer("G40", "AT(x)y")), QByteArray("AT(x"));
    }

    void serialNumberTakesTheLastOfSeveralAnswers()
    {
        QByteArray payload;
        // Two complete answers: the payload of the last one is taken.
        QVERIFY(serialNumberPayload(answer("G00", "11111111") + answer("G00", "22222222"), &payload));
        QCOMPARE(payload, QByteArray("22222222"));

        // The first answer is complete but the last header is not yet: keep waiting.
        QVERIFY(!serialNumberPayload(answer("G00", "11111111") + SOH + "G00" + STX + "(2222", &payload));
        // The request alone is not an answer.
        QVERIFY(!serialNumberPayload(readRequest("G00"), &payload));

        // An empty payload still counts as found, unlike a buffer with no answer at all.
        QVERIFY(serialNumberPayload(readRequest("G00") + answer("G00", ""), &payload));
        QCOMPARE(payload, QByteArray());
    }

    void identificationOfBothFamilies_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("version");
        // Each row pairs a payload with the expected family and version text; in the second row
        // the characters between family and version differ, and they are not checked.
        QTest::newRow("mkv") << QByteArray("MKV-3/G02.00l GSM") << int(Family::MKV) << QByteArray("02.00l");
        QTest::newRow("mkv model field is not read") << QByteArray("MKV-1  01.12 x") << int(Family::MKV)
                                                     << QByteArray("01.12");
        QTest::newRow("rw5 gsm") << QByteArray("RW-5/GSM-v1.03 modem") << int(Family::RW5) << QByteArray("1.03");
        QTest::newRow("rw5 sms") << QByteArray("RW-5/SMS  7 ") << int(Family::RW5) << QByteArray("7");
        // Nothing between the prefix and the space gives an empty version, and the identification
        // is still complete.
        QTest::newRow("empty version") << QByteArray("MKV-3/G x") << int(Family::MKV) << QByteArray("");
    }

    void identificationOfBothFamilies()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, family);
        QFETCH(QByteArray, version);
        const Identification id = parseIdentification(answer("GE0", payload));
        QCOMPARE(int(id.family), family);
        QVERIFY(id.complete);
        QCOMPARE(id.versionText, version);
    }

    void identificationNeedsTheSpaceAfterTheVersion()
    {
        // With no space after the version, the parse stays incomplete although the answer has
        // ended.
        const Identification id = parseIdentification(answer("GE0", "MKV-3/G02.00l"));
        QCOMPARE(id.family, Family::MKV); // the family is known already
        QVERIFY(!id.complete);
    }

    void identificationNeedsTheAnswerEnd()
    {
        // Without the closing EOT, not even the family is reported.
        const Identification id = parseIdentification(SOH + QByteArray("GE0") + STX + "(MKV-3/G02.00l GSM");
        QCOMPARE(id.family, Family::None);
        QVERIFY(!id.complete);
    }

    void identificationPrefersMkvWhenBothArePresent()
    {
        // The RW-5 answer comes first in the buffer, yet MKV is the one chosen.
        const QByteArray buffer = answer("GE0", "RW-5/GSM-v1.03 a") + answer("GE0", "MKV-3/G01.15l b");
        const Identification id = parseIdentification(buffer);
        QCOMPARE(id.family, Family::MKV);
        QCOMPARE(id.versionText, QByteArray("01.15l"));
    }

    void identificationFindsTheAnswerBehindNoiseAndEcho()
    {
        // Noise bytes and the echoed request come before the answer, and the parse still finds it.
        const QByteArray buffer = "\x7f~#" + readRequest("GE0") + answer("GE0", "MKV-3/G01.12 GSM");
        const Identification id = parseIdentification(buffer);
        QVERIFY(id.complete);
        QCOMPARE(id.versionText, QByteArray("01.12"));
    }

    void unknownFamilyIsNotRecognised()
    {
        // RW-6 matches neither family.
        QCOMPARE(parseIdentification(answer("GE0", "RW-6/GSM-v1.0 x")).family, Family::None);
    }

    // A log can be mailed: in every split of the bytes, a secret's payload shows as "*"
    // up to its frame's end, whatever it holds; everything else shows as it came.
    void theLineLogHidesSecrets_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // The password's own ")" does not end the mask: all ten payload bytes become "*", whereas
        // answerPayload would cut at that ")".
        QTest::newRow("a password with brackets") << answer("G90", "ab)cd]fg12")
                                                  << QStringLiteral("<SOH>G90<STX>(**********)<EOT>");
        // The payload 12, SOH, 34 is five bytes and shows as five stars; the SOH inside it does
        // not start a new frame.
        QTest::newRow("a stray SOH inside a PIN") << answer("G20", "12\x01" "34")
                                                  << QStringLiteral("<SOH>G20<STX>(*****)<EOT>");
        // An EOT inside the payload does not end the mask: 12, EOT and PINLEAK make ten bytes and
        // ten stars, so nothing after the EOT shows.
        QTest::newRow("an EOT inside a PIN") << answer("G20", "12\x04PINLEAK")
                                             << QStringLiteral("<SOH>G20<STX>(**********)<EOT>");
        // A byte before the frame shows as hex in angle brackets, and G10's payload is masked.
        QTest::newRow("an access code behind noise")
            << "\x7f" + answer("G10", "7315") << QStringLiteral("<7f><SOH>G10<STX>(****)<EOT>");
        // G30 is not secret, so its payload, ")" included, shows as it came.
        QTest::newRow("no secret") << answer("G30", "+48601)") << QStringLiteral("<SOH>G30<STX>(+48601))<EOT>");
    }
    void theLineLogHidesSecrets()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        // Every piece size from one byte to the whole answer, so the masking cannot depend on
        // where reads happen to split.
        for (int piece = 1; piece <= bytes.size(); ++piece) {
            LineLog log;
            QVERIFY(log.open(dir.filePath("l.log"), "COM 9"));
            for (int at = 0; at < bytes.size(); at += piece)
                log.received(bytes.mid(at, piece));
            // Also logs a write request built from the same frame: G becomes S, and the payload
            // runs from after "(" up to, not including, the closing ")" and EOT. A sent secret
            // must be masked as well.
            log.sent(writeRequest(bytes.mid(bytes.indexOf(SOH) + 1, 3).replace('G', 'S'), bytes.mid(bytes.indexOf('(') + 1).chopped(2)));
            log.close("x");
            // Line endings are normalised first; the entries at index 3 and 4 are the received
            // answer and the sent request.
            const QList<QByteArray> lines = readFile(dir.filePath("l.log")).replace("\r\n", "\n").split('\n');
            QVERIFY2(lines.size() > 5 && lines[3].endsWith("<- " + shown.toLatin1()), lines.value(3).constData());
            // The expected request is the shown answer from its SOH on, with G turned into S and
            // its outer round brackets made square.
            QString request = shown.mid(shown.indexOf("<SOH>")).replace("G", "S");
            request[request.indexOf('(')] = '[';
            request[request.lastIndexOf(')')] = ']';
            QVERIFY2(lines[4].endsWith("-> " + request.toLatin1()), lines[4].constData());
        }
    }

    // Rotation never removes the log just opened, whatever the names and times of the
    // others (a clock once ahead wrote these), and otherwise goes by when logs were written.
    void rotationKeepsTheLogJustOpened()
    {
        QTemporaryDir dir;
        // Creates a one-byte log and sets its modification time, which rotation goes by.
        const auto writeLog = [&](const QString &name, const QDateTime &modified) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1 && f.flush());
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        const QDateTime now = QDateTime::currentDateTime();
        // kKept future-dated logs fill the folder before any session adds its own.
        for (int i = 10; i < 10 + LineLog::kKept; ++i) // from a clock once a year ahead
            writeLog(QStringLiteral("veskor-20991231-2359%1-000.log").arg(i), now.addYears(1));
        writeLog("veskor-20200101-000000-000.log", now.addSecs(-60)); // written last, whatever its name
        QStringList sessions;
        // Two sessions: the second must keep the first session's log, and after each exactly kKept
        // logs remain.
        for (int session = 0; session < 2; ++session) { // each new log outlives the future-dated ones
            LineLog log;
            QVERIFY(log.openInFolder(dir.path(), "COM 9"));
            log.close("x");
            const QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
            QCOMPARE(left.size(), LineLog::kKept);
            // Logs made by this run carry today's UTC date in their names; the others carry other
            // dates and are not collected.
            sessions << left.filter(QDateTime::currentDateTimeUtc().toString("'veskor-'yyyyMMdd"));
            sessions.removeDuplicates();
            QCOMPARE(sessions.size(), session + 1);
            // Every session's log and the one written a minute ago must survive, so with kKept
            // left the removals fall on the future-dated logs.
            for (const QString &kept : sessions + QStringList{"veskor-20200101-000000-000.log"})
                QVERIFY2(left.contains(kept), qPrintable(kept));
            QTest::qWait(5); // the next session's name differs by its milliseconds
        }
    }

    void versionsCompareByteByByte()
    {
        QVERIFY(versionLess("01.12", "02.00"));
        QVERIFY(versionLess("01.11", "01.12"));
        QVERIFY(!versionLess("02.00", "02.00"));
        QVERIFY(!versionLess("2.0", "02.00")); // '2' > '0'
        QVERIFY(versionLess("02.0", "02.00")); // a prefix orders first
        // An empty version orders before any other.
        QVERIFY(versionLess("", "01.12"));
        QVERIFY(!versionLess("\xff", "02.00")); // bytes are unsigned
    }
};

QTEST_APPLESS_MAIN(TestFrames)
#include "tst_frames.moc"
