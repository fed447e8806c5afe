// The journal's rows from any field texts (the input's NUL-separated pieces): a
// reader of RFC 4180 with ";" between fields, written here on its own, finds one
// record ending in CRLF; no cell begins as a formula or holds a control character
// but CR, LF and TAB; and each gives back its field, behind an apostrophe where it
// began as a formula and with each other control character as its code.
#include "FuzzCommon.h"
#include "Journal.h"

#include <algorithm>

namespace {
// One record; false when the bytes are no single well-formed record.
bool readRecord(const QByteArray &row, QStringList *fields)
{
    QByteArray field;
    qsizetype i = 0;
    const qsizetype n = row.size();
    for (;;) {
        field.clear();
        if (i < n && row[i] == '"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return false; // an unclosed quote
                if (row[i] == '"') {
                    if (i + 1 < n && row[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += row[i++];
            }
        } else {
            while (i < n && row[i] != ';' && row[i] != '\r' && row[i] != '\n') {
                if (row[i] == '"')
                    return false; // a quote inside an unquoted field
                field += row[i++];
            }
        }
        *fields << QString::fromUtf8(field);
        if (i < n && row[i] == ';') {
            ++i;
            continue;
        }
        return i + 2 == n && row[i] == '\r' && row[i + 1] == '\n';
    }
}

bool startsAsFormula(const QString &cell)
{
    return !cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front());
}

bool isRawControl(QChar c)
{
    return (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
}

QString asText(const QString &field)
{
    QString out = startsAsFormula(field) ? QStringLiteral("'") : QString();
    for (const QChar c : field)
        out += isRawControl(c) ? QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList fields;
    for (const QByteArray &piece : bytes.split('\0'))
        fields << QString::fromUtf8(piece);
    const QByteArray row = Journal::csvRow(fields);
    QStringList read;
    fuzzCheck(readRecord(row, &read), "the row is one record of quoted or plain fields ending in CRLF");
    fuzzCheck(read.size() == fields.size(), "one cell a field");
    for (const QString &cell : read) {
        fuzzCheck(!startsAsFormula(cell), "no cell begins as a formula");
        fuzzCheck(std::none_of(cell.begin(), cell.end(), isRawControl), "no raw control character but CR, LF and TAB");
    }
    for (qsizetype i = 0; i < fields.size() && i < read.size(); ++i)
        fuzzCheck(read[i] == asText(fields[i]), "each cell reads back as its field, as text");
    return 0;
}
