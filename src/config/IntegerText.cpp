/*
 * Parses decimal text into integers under several rules, all built on isDigits, which takes only
 * ASCII 0-9 and rejects empty text.
 */
#include "IntegerText.h"

#include <QString>

#include <limits>

namespace IntegerText {

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

std::optional<qint32> signedDecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (!isDigits(text))
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        value = value * 10 + (c.unicode() - '0');
        // Stops once the magnitude passes 2147483648, the largest a qint32 can have (as
        // -2147483648), so a long string cannot overflow qint64.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Here "+2147483648" is refused, while "-2147483648" fits.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

std::optional<qint32> lenient(QStringView text)
{
    while (!text.isEmpty() && text.front() == QLatin1Char(' '))
        text = text.mid(1);
    return signedDecimal(text);
}

std::optional<int> count(QStringView text, int low, int high)
{
    bool ok = false;
    const int n = text.toString().toInt(&ok);
    // The digit and leading-zero checks refuse "+5", " 5" and "05"; a single "0" passes them and
    // is then judged by low.
    if (!ok || !isDigits(text) || (text.size() > 1 && text[0] == QLatin1Char('0')) || n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace IntegerText
