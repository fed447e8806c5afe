#include "Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

const char *const Dialogs::kFilter = "Pliki konfiguracyjne *.qovsms (*.qovsms)";
const char *const Dialogs::kSuffix = "qovsms";

namespace {
// Qt's file model writes sizes and dates in the system's language; beside the Polish
// window (and Qt's own words, translated) they are given in Polish too.
class PolishFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale polish(QLocale::Polish, QLocale::Poland);
        if (index.column() == 3)
            return polish.toString(files->lastModified(source), QLocale::ShortFormat);
        if (files->isDir(source)) // a folder has no size to show, as in Qt's own column
            return QIdentityProxyModel::data(index, role);
        return polish.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
    }
};

// The save dialog requires an existing folder, as the system's own does: a name
// in a folder that is not there is refused and the dialog stays open.
class ConfigurationFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        if (acceptMode() == AcceptSave && !selectedFiles().isEmpty()) {
            // Qt adds the default suffix only to a name without any: "ul. Łąkowa 5" has one.
            // Chosen again with it, so that replacing a file of that name is asked about.
            const QString typed = selectedFiles().constFirst();
            const QString named = Dialogs::withSuffix(typed);
            if (named != typed) {
                // Qt asks before replacing only the name it completed itself (one without a dot).
                if (!QFileInfo(typed).suffix().isEmpty() && QFileInfo::exists(named) &&
                    QMessageBox::warning(this, windowTitle(),
                                         QStringLiteral("%1 już istnieje.\nCzy chcesz go zastąpić?")
                                             .arg(QFileInfo(named).fileName()),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                    return;
                selectFile(named);
            }
            const QFileInfo chosen(selectedFiles().constFirst());
            if (!chosen.absoluteDir().exists()) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("Folder %1 nie istnieje.\nSprawdź, czy podano właściwą ścieżkę.")
                                         .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

QString runFileDialog(QWidget *owner, const QString &folder, QFileDialog::AcceptMode mode)
{
    ConfigurationFileDialog dialog(owner);
    dialog.setProxyModel(new PolishFileColumns(&dialog));
    dialog.setAcceptMode(mode);
    // Opening needs an existing file; saving asks before replacing one (Qt's default).
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDirectory(folder);
    dialog.setNameFilter(QString::fromLatin1(Dialogs::kFilter));
    dialog.setDefaultSuffix(QString::fromLatin1(Dialogs::kSuffix));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    return mode == QFileDialog::AcceptSave ? Dialogs::withSuffix(chosen) : chosen; // a system's dialog too
}
} // namespace

QString QtDialogs::openConfigurationFile(QWidget *owner, const QString &folder)
{
    return runFileDialog(owner, folder, QFileDialog::AcceptOpen);
}

QString QtDialogs::saveConfigurationFile(QWidget *owner, const QString &folder)
{
    return runFileDialog(owner, folder, QFileDialog::AcceptSave);
}

QString Dialogs::withSuffix(const QString &path)
{
    const QString suffix = QLatin1Char('.') + QLatin1String(kSuffix);
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

QString Dialogs::caption(Kind kind)
{
    switch (kind) {
    case Kind::Error:
        return QStringLiteral("Błąd");
    case Kind::Warning:
        return QStringLiteral("Ostrzeżenie");
    case Kind::Information:
        return QStringLiteral("Informacja");
    case Kind::Question:
        return QStringLiteral("Pytanie");
    }
    return {};
}

bool QtDialogs::message(QWidget *owner, Kind kind, const QString &text)
{
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case Kind::Error:
        break;
    case Kind::Warning:
        icon = QMessageBox::Warning;
        break;
    case Kind::Information:
        icon = QMessageBox::Information;
        break;
    case Kind::Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    QMessageBox box(icon, caption(kind), text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    if (kind == Kind::Question) {
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        // A Polish Windows names these buttons in Polish; so do we, whatever the locale.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Tak"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Nie"));
    }
    return box.exec() != QMessageBox::No;
}
