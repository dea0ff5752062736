// The palette's dialogs in Qt's real file dialog, driven as a user would: the filter labels as
// they read, the files each filter lists, and what a typed name becomes after picking a filter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>

#include "palette/TToolForm.h"
#include "tests/palette/PaletteFixture.h"
#include "tests/support/TempDir.h"

// Failures show names as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace palette_test {
namespace {

struct DialogParts {
    QFileDialog* dialog = nullptr;
    QComboBox* filters = nullptr;
    QLineEdit* name = nullptr;
    QListView* list = nullptr;
};

// Runs drive on the file dialog once it is up; drive ends by accepting or rejecting it.
void WhenDialogUp(std::function<void(const DialogParts&)> drive) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        // Typing goes to the focused field only in the active window.
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        poll->deleteLater();
        // The parts by the names Qt gives them.
        DialogParts parts{dialog, dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")),
                          dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                          dialog->findChild<QListView*>(QStringLiteral("listView"))};
        drive(parts);
        // A failed expectation inside drive must not leave the dialog up.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->reject();
        }
    });
    poll->start();
}

QStringList Labels(const QComboBox& box) {
    QStringList out;
    for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
    return out;
}

// The file names the list shows, once the folder has been read.
QStringList Listed(const QListView& list, int expected) {
    QStringList out;
    // The folder is read in the background; what it lists is compared below either way.
    (void)QTest::qWaitFor([&] { return list.model()->rowCount(list.rootIndex()) == expected; },
                          5000);
    for (int r = 0; r < list.model()->rowCount(list.rootIndex()); ++r) {
        out << list.model()->index(r, 0, list.rootIndex()).data().toString();
    }
    out.sort();
    return out;
}

// Picks filter `index` with the keyboard, one step at a time, as a user on the filter box does.
void PickFilter(QComboBox& box, int index) {
    box.setFocus();
    while (box.currentIndex() < index) QTest::keyClick(&box, Qt::Key_Down);
    while (box.currentIndex() > index) QTest::keyClick(&box, Qt::Key_Up);
}

class RealDialogs : public ::testing::Test {
protected:
    plm::QtPrompts prompts;
    TToolForm form{prompts};
    testsupport::TempDir dir{"plm-dialogs"};

    RealDialogs() {
        LoadArt(form);
        for (const char* n : {"a.jpg", "b.JPEG", "c.bmp", "d.png", "e.txt"}) {
            QFile f(QString::fromStdString(dir.File(n)));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QString InDir(const char* name) const { return QString::fromStdString(dir.File(name)); }
    void ClickSaveButton() {
        const QPoint p = Centre(SaveRegion);
        QTest::mouseMove(&form, p);
        QTest::mousePress(&form, Qt::LeftButton, {}, p);
        QTest::mouseRelease(&form, Qt::LeftButton, {}, p);
    }
};

TEST_F(RealDialogs, OpenDialogLabelsAndWhatEachFilterLists) {
    form.OpenDialog.FileName = InDir("a.jpg");
    QStringList labels;
    std::vector<QStringList> listed;
    WhenDialogUp([&](const DialogParts& p) {
        ASSERT_TRUE(p.filters && p.list);
        labels = Labels(*p.filters);
        EXPECT_EQ(p.filters->currentIndex(), 2);  // 全てのファイル to begin with
        const int counts[] = {1, 2, 4, 1};
        for (int i : {0, 1, 2, 3}) {
            PickFilter(*p.filters, i);
            listed.push_back(Listed(*p.list, counts[i]));
        }
        p.dialog->reject();
    });
    EXPECT_FALSE(prompts.RunFileDialog(nullptr, form.OpenDialog));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("ビットマップイメージ(*.bmp)"),
                                   QStringLiteral("JPEGイメージ(*.jpg;*.jpeg)"),
                                   QStringLiteral("全てのファイル"),
                                   QStringLiteral("PNGイメージ(*.png)")}));
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], (QStringList{"c.bmp"}));
    EXPECT_EQ(listed[1], (QStringList{"a.jpg", "b.JPEG"}));
    EXPECT_EQ(listed[2], (QStringList{"a.jpg", "b.JPEG", "c.bmp", "d.png"}));
    EXPECT_EQ(listed[3], (QStringList{"d.png"}));
}

struct TypedCase {
    const char* typed;
    int filter;           // 1-based, picked after typing
    const char* written;  // the name the save request carries
};

TEST_F(RealDialogs, SaveDialogKeepsTheTypedNameWhateverFilterIsPicked) {
    const TypedCase cases[] = {
        {"photo2.jpg", 1, "photo2.jpg.bmp"}, {"photo2.jpg", 2, "photo2.jpg"},
        {"photo2.bmp", 2, "photo2.bmp.jpg"}, {"photo2.bmp", 1, "photo2.bmp"},
        {"photo2.png", 1, "photo2.png.bmp"}, {"photo2", 1, "photo2.bmp"},
        {"photo2", 2, "photo2.jpg"},
        {"photo2.jpg", 3, "photo2.jpg.png"},
        {"photo2.png", 3, "photo2.png"},
        {"photo2.png", 2, "photo2.png.jpg"},
    };
    QString requested;
    form.OnSaveRequest = [&](TToolForm& f) { requested = f.SaveDialog.FileName; };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed + std::string(" with filter ") + std::to_string(c.filter));
        form.SaveDialog.FileName = InDir("start.jpg");
        requested.clear();
        QStringList labels;
        WhenDialogUp([&](const DialogParts& p) {
            ASSERT_TRUE(p.filters && p.name);
            labels = Labels(*p.filters);
            // Start from the other filter, so that picking c.filter changes it.
            PickFilter(*p.filters, c.filter == 1 ? 1 : 0);
            // Type over the name in the name field, as a user does.
            p.name->setFocus();
            QTest::keyClick(p.name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(p.name, QString::fromUtf8(c.typed));
            PickFilter(*p.filters, c.filter - 1);
            EXPECT_EQ(p.name->text(), QString::fromUtf8(c.typed));
            QTest::keyClick(p.name, Qt::Key_Return);
        });
        ClickSaveButton();
        EXPECT_EQ(labels, (QStringList{QStringLiteral("ビットマップイメージ(*.bmp)"),
                                       QStringLiteral("JPEGイメージ(*.jpg;*.jpeg)"),
                                       QStringLiteral("PNGイメージ(*.png)")}));
        EXPECT_EQ(requested, InDir(c.written));
        EXPECT_EQ(form.SaveDialog.FilterIndex, c.filter);
    }
}

}  // namespace
}  // namespace palette_test
