#include "platform/qt/Prompts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <optional>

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

}  // namespace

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

void QtPrompts::Message(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

Answer QtPrompts::YesNoCancel(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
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
    QFileDialog box(parent, dialog.Title);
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
    if (!dialog.FileName.isEmpty()) {
        QFileInfo info(dialog.FileName);
        box.setDirectory(info.absolutePath());
        box.selectFile(info.fileName());
    }
    auto* filterBox = box.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (filterBox && filterBox->count() == labels.size()) {
        for (int i = 0; i < labels.size(); ++i) filterBox->setItemText(i, labels[i]);
    }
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
