#include "ProtocolReport.h"

#include "ProfileFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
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

QString secret(bool set)
{
    return set ? QStringLiteral("ustawiony") : QStringLiteral("brak");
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
    out += row(QStringLiteral("Data i czas"), c.entry.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    out += row(QStringLiteral("Technik"), c.technician);
    out += row(QStringLiteral("Komputer"), c.computer);
    out += row(QStringLiteral("Plik konfiguracji"), c.entry.file.isEmpty() ? QStringLiteral("—") : c.entry.file);
    out += row(QStringLiteral("Odcisk konfiguracji"), c.entry.fingerprint);
    out += QStringLiteral("</table><h3>Zapisana konfiguracja</h3><table cellpadding=\"3\">");
    out += row(QStringLiteral("Centrum SMS"), u.Centrum.text());
    out += row(QStringLiteral("Harmonogram"), schedule(u));
    out += row(QStringLiteral("PIN"), secret(u.Pin.size() > 0));
    if (c.traits.sendsPassword) {
        out += row(QStringLiteral("Kod autoryzacyjny"), secret(u.AccessCode.size() > 0));
        out += row(QStringLiteral("Hasło do licznika"), secret(!u.MeterPassword.bytes().trimmed().isEmpty()));
    }
    out += QStringLiteral("</table><h3>Książka telefoniczna</h3><table cellpadding=\"3\">"
                          "<tr><td>Nr</td><td>Numer</td><td>Prawa</td></tr>");
    for (int i = 0; i < qBound(0, c.traits.maxNumbers, 16); ++i) {
        if (u.Telefony[i].size() == 0)
            continue;
        QString rights;
        rights += u.S[i] ? QStringLiteral("S ") : QString();
        rights += u.C[i] ? QStringLiteral("C ") : QString();
        rights += c.traits.extendedBook && u.L[i] ? QStringLiteral("L") : QString();
        out += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                   .arg(i + 1)
                   .arg(cell(u.Telefony[i].text()), cell(rights.trimmed()));
    }
    out += QStringLiteral("</table>");
    if (c.traits.extendedBook)
        out += QStringLiteral("<p>Wyślij SMS na dowolny numer: <b>%1</b></p>").arg(u.AllNumbers ? "tak" : "nie");
    out += QStringLiteral("<h3>Wynik weryfikacji</h3><p><b>%1</b></p>")
               .arg(c.verified ? QStringLiteral("Zapis zweryfikowany: moduł zawiera zapisaną konfigurację.")
                               : cell(c.entry.result));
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
    // A font with Polish letters, embedded by the writer.
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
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
    return QStringLiteral("%1-%2.pdf").arg(serial.isEmpty() ? QStringLiteral("modul") : serial,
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
