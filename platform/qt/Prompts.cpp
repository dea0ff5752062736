#include "platform/qt/Prompts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>
#include <QTreeView>
#include <algorithm>
#include <optional>

#include <linux/magic.h>
#include <sys/vfs.h>

namespace plm {

namespace {

// Qt's file dialog gives a save dialog's typed name the new filter's extension when the filter
// changes ("photo2.jpg" becomes "photo2.bmp"). Here the filter only decides the extension that
// CorrectSaveExtension adds, so the name is put back as it was before the input that changed
// the filter.
class KeepTypedName final : public QObject {
public:
    KeepTypedName(QFileDialog& dialog, QComboBox& filters, QLineEdit& name) : name_(&name) {
        // The filter box itself (keys, wheel) and its list (clicks, keys).
        for (QWidget* watched :
             {static_cast<QWidget*>(&filters), static_cast<QWidget*>(filters.view()),
              filters.view()->viewport()}) {
            watched->installEventFilter(this);
        }
        connect(&dialog, &QFileDialog::filterSelected, this, [this] {
            if (name_ && name_->text() != before_) name_->setText(before_);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::Wheel:
                if (name_) before_ = name_->text();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QLineEdit> name_;
    QString before_;
};

// Icons and types from an entry's name and kind alone. Qt's own provider guesses a file's type
// from its first bytes when the name says nothing, and opening a named pipe, or reading
// /proc/kmsg, never returns: the dialog, and the program with it, would hang.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isDir()) return icon(QAbstractFileIconProvider::Folder);
        return icon(QAbstractFileIconProvider::File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QCoreApplication::translate("Prompts", "フォルダー");
        // isFile() holds for regular files only (and links to them); the rest have no
        // content to guess from.
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType mime =
            QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }
};

// The kernel's own file systems: their files are views of the system, not documents.
bool IsKernelFolder(const QString& folder) {
    const QString path = QFileInfo(folder).canonicalFilePath();
    // /dev is an ordinary tmpfs by its type; its entries are devices.
    if (path == QStringLiteral("/dev") || path.startsWith(QStringLiteral("/dev/"))) return true;
    struct statfs fs {};
    if (statfs(QFile::encodeName(folder).constData(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
        case SELINUX_MAGIC:
        case SMACK_MAGIC:
            return true;
        default:
            return false;
    }
}

bool GoodStartFolder(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() && !IsKernelFolder(folder);
}

// The dates of the detail view in the interface's language (the default locale), where Qt's
// model writes them in the system's.
class LocaleDates final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == 3) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                return QLocale().toString(files->lastModified(mapToSource(index)),
                                          QLocale::ShortFormat);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The detail view's columns as wide as their texts (headings and entries), measured each time
// a folder has been listed; the user may still widen them.
void FitColumns(QFileDialog& box) {
    auto* view = box.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = box.findChild<QFileSystemModel*>();
    if (!view || !files) return;
    const auto fit = [view] {
        for (int column = 1; column < view->model()->columnCount(view->rootIndex()); ++column) {
            const int wanted = std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                                        view->header()->sectionSizeHint(column));
            if (view->columnWidth(column) < wanted) view->setColumnWidth(column, wanted);
        }
    };
    fit();
    QObject::connect(files, &QFileSystemModel::directoryLoaded, view, fit, Qt::QueuedConnection);
}

}  // namespace

QString DialogStartFolder(const QString& fileName) {
    if (!fileName.isEmpty()) {
        const QString folder = QFileInfo(fileName).absolutePath();
        if (GoodStartFolder(folder)) return folder;
    }
    // No picture's folder: the user's Pictures folder (XDG_PICTURES_DIR), when there is one,
    // else the home folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (GoodStartFolder(pictures) && QDir(pictures) != QDir::home()) return pictures;
    return QDir::homePath();
}

QStringList FileDialog::Labels() const {
    QStringList out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i];
    return out;
}

QStringList FileDialog::NameFilters() const {
    QStringList out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last parenthesised group of the description.
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

QWidget* QtPrompts::Owner(QWidget* parent) const {
    if (parent) return parent;
    return mainWindow_ && mainWindow_->isVisible() ? mainWindow_.data() : nullptr;
}

void QtPrompts::Message(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, Owner(parent));
    box.exec();
}

Answer QtPrompts::YesNo(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    Owner(parent));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer QtPrompts::YesNoCancel(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Owner(parent));
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

bool QtPrompts::RunFileDialog(QWidget* parent, FileDialog& dialog) {
    // Outlives the dialog, and is set before the first event: the dialog lists its folder
    // from the event loop, asking the provider about each entry.
    NameOnlyIconProvider icons;
    // Started in its folder from the first: a dialog made without one goes to the folder Qt
    // remembers, and lists it, before it could be told otherwise.
    QFileDialog box(parent, dialog.Title, DialogStartFolder(dialog.FileName));
    box.setIconProvider(&icons);
    // Qt's own dialog on every desktop, so the filters read and behave the same everywhere.
    box.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.IsSave) {
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
        box.setOption(QFileDialog::DontConfirmOverwrite, true);
        box.setDefaultSuffix(QString());
    } else {
        box.setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name of a file that does not exist is accepted; opening then reports it.
        box.setFileMode(QFileDialog::AnyFile);
    }
    // Qt takes a filter's patterns from its text, which the labels cannot carry ("全てのファイル"
    // has none, "*.jpg;*.jpeg" is not Qt's list form): Qt gets the patterns in its own form,
    // and its filter box then shows the labels exactly as they are written.
    const QStringList filters = dialog.NameFilters();
    const QStringList labels = dialog.Labels();
    box.setNameFilters(filters);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size()) {
        box.selectNameFilter(filters[dialog.FilterIndex - 1]);
    }
    if (!dialog.FileName.isEmpty()) box.selectFile(QFileInfo(dialog.FileName).fileName());
    auto* filterBox = box.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (filterBox && filterBox->count() == labels.size()) {
        for (int i = 0; i < labels.size(); ++i) filterBox->setItemText(i, labels[i]);
    }
    // Parented by the dialog, which uses it until it is gone.
    box.setProxyModel(new LocaleDates(&box));
    FitColumns(box);
    auto* nameEdit = box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    std::optional<KeepTypedName> keepName;
    if (dialog.IsSave && filterBox && nameEdit) keepName.emplace(box, *filterBox, *nameEdit);

    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    dialog.FileName = box.selectedFiles().constFirst();
    int index = filterBox ? filterBox->currentIndex() : filters.indexOf(box.selectedNameFilter());
    if (index >= 0 && index < filters.size()) dialog.FilterIndex = index + 1;
    return true;
}

}  // namespace plm
