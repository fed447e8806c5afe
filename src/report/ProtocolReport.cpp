#include "ProtocolReport.h"

#include "ProfileFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cerrno>
#include <cstring>

namespace {
QString cell(const QString &text)
{
    return text.toHtmlEscaped();
}

QString row(const QString &name, const QString &value)
{
    return QStringLiteral("<tr><td width=\"38%\">%1</td><td><b>%2</b></td></tr>").arg(cell(name), cell(value));
}

// "ustawione" for the password (neuter), "ustawiony" for the PIN and the access code.
QString secret(bool set, bool neuter = false)
{
    return !set ? QStringLiteral("brak") : neuter ? QStringLiteral("ustawione") : QStringLiteral("ustawiony");
}

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("tak") : QStringLiteral("nie");
}

// A font with Polish letters, embedded by the writer, drawn without ligatures: a
// search or a copy of the page finds "konfiguracji", not a glyph standing for "fi".
QFont pageFont()
{
    QFont font(QStringLiteral("DejaVu Sans"), 10);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QString schedule(const TUstawienie &u)
{
    const QString at = QStringLiteral("%1:%2").arg(u.Harmonogram_godzina, 2, 10, QLatin1Char('0'))
                           .arg(u.Harmonogram_minuta, 2, 10, QLatin1Char('0'));
    switch (u.Harmonogram_rodzaj) {
    case 1:
        return QStringLiteral("co miesiąc, dnia %1, o %2").arg(u.Harmonogram_dzien).arg(at);
    case 2:
        return QStringLiteral("codziennie o %1").arg(at);
    default:
        return QStringLiteral("wyłączony");
    }
}
} // namespace

namespace ProtocolReport {

QString html(const Content &c)
{
    const TUstawienie &u = c.written;
    QString out = QStringLiteral("<h2>Protokół konfiguracji modułu</h2><table cellpadding=\"3\">");
    out += row(QStringLiteral("Numer seryjny modułu"), c.entry.serial);
    out += row(QStringLiteral("Moduł (rodzina i wersja)"), c.entry.module);
    out += row(QStringLiteral("Data i czas"), Journal::timeText(c.entry.start));
    out += row(QStringLiteral("Technik"), c.technician);
    out += row(QStringLiteral("Komputer"), c.computer);
    out += row(QStringLiteral("Program"), c.entry.program.isEmpty() ? QStringLiteral("Veskor " VESKOR_VERSION) : c.entry.program);
    out += row(QStringLiteral("Plik konfiguracji"), c.entry.file.isEmpty() ? QStringLiteral("—") : c.entry.file);
    out += row(QStringLiteral("Odcisk konfiguracji"), c.entry.fingerprint);
    out += QStringLiteral("</table><h3>Zapisana konfiguracja</h3><table cellpadding=\"3\">");
    out += row(QStringLiteral("Centrum SMS"), u.Centrum.text());
    out += row(QStringLiteral("Harmonogram"), schedule(u));
    out += row(QStringLiteral("PIN"), secret(u.Pin.size() > 0));
    // Only a latched module is sent these.
    if (c.traits.sendsPassword) {
        out += row(QStringLiteral("Kod autoryzacyjny"), secret(u.AccessCode.size() > 0));
        out += row(QStringLiteral("Hasło do licznika"), secret(!u.MeterPassword.bytes().trimmed().isEmpty(), true));
    }
    // The rights in the window's words and order.
    const bool power = c.traits.extendedBook;
    out += QStringLiteral("</table><h3>Książka telefoniczna</h3><p>Prawa numeru: C – zezwól na otrzymanie SMS po "
                          "połączeniu, S – uwzględnij w harmonogramie");
    out += power ? QStringLiteral(", L – zezwól na sterowanie wyłącznikiem mocy.</p>") : QStringLiteral(".</p>");
    out += QStringLiteral("<table cellpadding=\"3\"><tr><td>Nr</td><td>Numer</td><td>C</td><td>S</td>%1</tr>")
               .arg(power ? QStringLiteral("<td>L</td>") : QString());
    for (int i = 0; i < qBound(0, c.traits.maxNumbers, 16); ++i) {
        if (u.Telefony[i].size() == 0)
            continue;
        out += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td>%5</tr>")
                   .arg(QString::number(i + 1), cell(u.Telefony[i].text()), yesNo(u.C[i]), yesNo(u.S[i]),
                        power ? QStringLiteral("<td>%1</td>").arg(yesNo(u.L[i])) : QString());
    }
    out += QStringLiteral("</table>");
    if (power)
        out += QStringLiteral("<p>Wyślij SMS na dowolny numer: <b>%1</b></p>").arg(yesNo(u.AllNumbers));
    out += QStringLiteral("<h3>Wynik weryfikacji</h3><p><b>%1</b></p>")
               .arg(c.verified ? QStringLiteral("Zapis zweryfikowany: moduł zawiera zapisaną konfigurację.")
                               : cell(c.entry.result));
    const QString line = QString(34, QLatin1Char('_'));
    out += QStringLiteral("<p><br></p><table width=\"100%\" cellpadding=\"3\"><tr><td>Podpis technika</td>"
                          "<td>Podpis odbiorcy</td></tr><tr><td><br><br>%1</td><td><br><br>%1</td></tr></table>")
               .arg(line);
    return out;
}

bool write(const QString &path, const Content &content, QString *error)
{
    const auto fail = [&](const QString &why) {
        *error = QStringLiteral("nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("nie można utworzyć folderu %1")
                        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    // Drawn in memory first: QFile takes a write cut short by the system (a size
    // limit) for a whole one, so the file gets the page in one write that is counted.
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&drawn);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    pdf.setTitle(QStringLiteral("Protokół konfiguracji modułu %1").arg(content.entry.serial));
    pdf.setCreator(QStringLiteral("Veskor " VESKOR_VERSION));
    // Laid out and drawn as QTextDocument::print would (in the writer's units, 2 cm
    // inside its margins, numbered pages), but with a painter whose failures are seen.
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&pdf);
    document.setDefaultFont(pageFont());
    document.setHtml(html(content));
    const qreal margin = 2 / 2.54 * pdf.logicalDpiY();
    const QSizeF page = pdf.pageLayout().paintRectPixels(pdf.resolution()).size();
    const QSizeF body = page - QSizeF(2 * margin, 2 * margin);
    document.setPageSize(body);
    QPainter painter;
    if (!painter.begin(&pdf))
        return fail(QStringLiteral("nie można rysować w pliku PDF"));
    painter.setFont(document.defaultFont());
    const QPointF number(page.width() - margin,
                         page.height() - margin + painter.fontMetrics().ascent() + 5 * pdf.logicalDpiY() / 72.0);
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0 && !pdf.newPage())
            return fail(QStringLiteral("nie można dodać strony"));
        painter.save();
        painter.translate(margin, margin - i * body.height());
        document.drawContents(&painter, QRectF(QPointF(0, i * body.height()), body));
        painter.restore();
        const QString text = QString::number(i + 1);
        painter.drawText(number - QPointF(painter.fontMetrics().horizontalAdvance(text), 0), text);
    }
    if (!painter.end())
        return fail(QStringLiteral("nie można dokończyć pliku PDF"));
    // Into a file of its own beside the target, put in its place only once
    // complete: a failure leaves no cut PDF, and an earlier one as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    errno = 0;
    if (file.write(drawn.data()) != drawn.data().size()) {
        const int systemError = errno;
        return fail(systemError ? QString::fromLocal8Bit(std::strerror(systemError)) : file.errorString());
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

QString folderBeside(const QString &configurations)
{
    return QFileInfo(configurations).absolutePath() + QStringLiteral("/Protokoły");
}

QString fileName(const QString &serial, const QDateTime &time)
{
    // The serial number comes from the module: "../x" or "x/y" must not lead out of the folder.
    QString name;
    for (const QChar c : serial) {
        if (c.isLetterOrNumber())
            name += c;
    }
    return QStringLiteral("%1-%2.pdf").arg(name.isEmpty() ? QStringLiteral("modul") : name,
                                           time.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString technician(const QString &settingsFile)
{
    ProfileFile ini(settingsFile);
    if (ini.load()) {
        QString named = ini.readString(QStringLiteral("MAIN"), QStringLiteral("Technik"));
        if (!named.isEmpty())
            return named;
    }
    return Journal::userName();
}

} // namespace ProtocolReport
