// The palette's dialogs in Qt's real file dialog, driven as a user would: the filter labels as
// they read, the files each filter lists, what a typed name becomes after picking a filter, the
// question before a file is replaced, and folders whose entries must not be read; and where the
// message boxes stand.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QAbstractButton>
#include <QPushButton>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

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

// Runs drive on the message box once it is up; drive ends by answering it.
void WhenMessageBoxUp(std::function<void(QMessageBox&)> drive) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        drive(*box);
        if (box->isVisible()) {
            ADD_FAILURE() << "the message box was left open";
            box->reject();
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
        for (const char* n : {"a.jpg", "b.JPEG", "c.bmp", "d.png", "e.txt", "f.webp"}) {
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
    form.Dialogs().StartOpenAt(InDir("a.jpg"));
    QStringList labels;
    std::vector<QStringList> listed(5);
    WhenDialogUp([&](const DialogParts& p) {
        ASSERT_TRUE(p.filters && p.list);
        labels = Labels(*p.filters);
        EXPECT_EQ(p.filters->currentIndex(), 2);  // 全てのファイル to begin with
        const int counts[] = {1, 2, 5, 1, 1};
        // Each pick changes the count listed, so the wait sees the new filter's list.
        for (int i : {0, 1, 3, 2, 4}) {
            PickFilter(*p.filters, i);
            listed[static_cast<std::size_t>(i)] = Listed(*p.list, counts[i]);
        }
        p.dialog->reject();
    });
    EXPECT_FALSE(form.Dialogs().ChooseOpen(prompts, nullptr));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("ビットマップイメージ(*.bmp)"),
                                   QStringLiteral("JPEGイメージ(*.jpg;*.jpeg)"),
                                   QStringLiteral("全てのファイル"),
                                   QStringLiteral("PNGイメージ(*.png)"),
                                   QStringLiteral("WebPイメージ(*.webp)")}));
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0], (QStringList{"c.bmp"}));
    EXPECT_EQ(listed[1], (QStringList{"a.jpg", "b.JPEG"}));
    EXPECT_EQ(listed[2], (QStringList{"a.jpg", "b.JPEG", "c.bmp", "d.png", "f.webp"}));
    EXPECT_EQ(listed[3], (QStringList{"d.png"}));
    EXPECT_EQ(listed[4], (QStringList{"f.webp"}));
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
        {"photo2", 4, "photo2.webp"},
        {"photo2.png", 4, "photo2.png.webp"},
        {"photo2.WebP", 4, "photo2.WebP"},
        // The animations add their own extensions.
        {"photo2", 5, "photo2.webp"},
        {"photo2.png", 5, "photo2.png.webp"},
        {"photo2.png", 6, "photo2.png"},
        {"photo2.gif", 6, "photo2.gif.png"},
        {"photo2", 7, "photo2.gif"},
        {"photo2.png", 7, "photo2.png.gif"},
    };
    QString requested;
    form.OnSaveRequest = [&](TToolForm& f) { requested = f.Dialogs().Save().FileName; };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed + std::string(" with filter ") + std::to_string(c.filter));
        form.Dialogs().StartSaveAt(InDir("start.jpg"));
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
                                       QStringLiteral("PNGイメージ(*.png)"),
                                       QStringLiteral("WebPイメージ(*.webp)"),
                                       QStringLiteral("アニメーションWebP(*.webp)"),
                                       QStringLiteral("アニメーションPNG(*.png)"),
                                       QStringLiteral("アニメーションGIF(*.gif)")}));
        EXPECT_EQ(requested, InDir(c.written));
        EXPECT_EQ(form.Dialogs().Save().FilterIndex, c.filter);
    }
}

// Replacing a file: the dialog itself accepts the name without a question of its own; the
// question comes once, in Japanese, about the name with its extension, with No as its default,
// and No shows the dialog again with the name as it was typed.
TEST_F(RealDialogs, ReplacingAFileAsksOnceAndNoShowsTheDialogAgain) {
    bool requested = false;
    form.OnSaveRequest = [&](TToolForm&) { requested = true; };
    // Typed with its extension, and without it (the JPEG filter adds it).
    for (const char* typed : {"a.jpg", "a"}) {
        SCOPED_TRACE(typed);
        form.Dialogs().StartSaveAt(InDir("start.jpg"), 2);
        QString asked, typedAgain;
        bool dialogShownWithQuestion = true, onlyYesNo = false, noByDefault = false;
        WhenDialogUp([&](const DialogParts& p) {
            ASSERT_TRUE(p.name);
            WhenMessageBoxUp([&, dialog = QPointer<QFileDialog>(p.dialog)](QMessageBox& box) {
                asked = box.text();
                dialogShownWithQuestion = dialog && dialog->isVisible();
                onlyYesNo = box.buttons().size() == 2 && box.button(QMessageBox::Yes) &&
                            box.button(QMessageBox::No);
                noByDefault = box.defaultButton() && static_cast<QAbstractButton*>(
                                                         box.defaultButton()) == box.button(QMessageBox::No);
                if (dialogShownWithQuestion) return;  // not ours: the dialog's own
                WhenDialogUp([&](const DialogParts& again) {
                    if (again.name) typedAgain = again.name->text();
                    again.dialog->reject();
                });
                if (QAbstractButton* no = box.button(QMessageBox::No)) {
                    QTest::mouseClick(no, Qt::LeftButton);
                }
            });
            p.name->setFocus();
            QTest::keyClick(p.name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(p.name, QString::fromUtf8(typed));
            QTest::keyClick(p.name, Qt::Key_Return);
        });
        ClickSaveButton();
        EXPECT_EQ(asked, QStringLiteral("「a.jpg」は既にあります。置き換えますか？"));
        EXPECT_FALSE(dialogShownWithQuestion);
        EXPECT_TRUE(onlyYesNo);
        EXPECT_TRUE(noByDefault);
        EXPECT_EQ(typedAgain, QString::fromUtf8(typed));
        EXPECT_FALSE(requested);
    }
}

// The user's Pictures folder as XDG_PICTURES_DIR names it (user-dirs.dirs in XDG_CONFIG_HOME),
// for the time of a test.
class PicturesFolder {
public:
    explicit PicturesFolder(const std::string& folder) : oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
        QFile dirs(QString::fromStdString(config_.File("user-dirs.dirs")));
        EXPECT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write(("XDG_PICTURES_DIR=\"" + folder + "\"\n").c_str());
        dirs.close();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path().string()));
    }
    ~PicturesFolder() {
        if (oldConfig_.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", oldConfig_);
        }
    }

private:
    testsupport::TempDir config_{"plm-config"};
    QByteArray oldConfig_;
};

// Where each of the palette's dialogs starts: in the folder of the picture on
// screen, the save dialog proposing its base name (the filter chosen adds the extension); with no picture of
// a file (none yet, or a pasted one), in the Pictures folder, or the home folder when there is
// none; a name in a folder of the kernel's own file systems (a failed save there, say) or in
// one that has gone, likewise.
TEST_F(RealDialogs, StartWhereThePictureIs) {
    const QString pictures = InDir("Pictures");
    ASSERT_TRUE(QDir().mkdir(pictures));
    const QString inDir = QString::fromStdString(dir.Path().string());
    const struct {
        const char* pictureFolder;  // XDG_PICTURES_DIR
        QString onScreen;           // the picture on screen's file
        QString folder;             // where both dialogs start
        QString proposed;           // the save dialog's name field
    } cases[] = {
        {"Pictures", InDir("a.jpg"), inDir, "a"},
        {"Pictures", InDir("d.png"), inDir, "d"},
        {"Pictures", QString(), pictures, ""},
        {"missing", QString(), QDir::homePath(), ""},
        {"Pictures", QStringLiteral("/proc/self/x.jpg"), pictures, "x"},
        {"Pictures", QStringLiteral("/sys/x.png"), pictures, "x"},
        {"missing", QStringLiteral("/dev/pts/x.bmp"), QDir::homePath(), "x"},
        {"Pictures", InDir("gone/x.jpg"), pictures, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onScreen.toStdString() + " with Pictures " + c.pictureFolder);
        const PicturesFolder xdg(dir.File(c.pictureFolder));
        form.Dialogs().PictureOnScreen(c.onScreen);
        QString openFolder, saveFolder, name;
        WhenDialogUp([&](const DialogParts& p) {
            openFolder = p.dialog->directory().absolutePath();
            p.dialog->reject();
        });
        EXPECT_FALSE(form.Dialogs().ChooseOpen(prompts, nullptr));
        WhenDialogUp([&](const DialogParts& p) {
            saveFolder = p.dialog->directory().absolutePath();
            if (p.name) name = p.name->text();
            p.dialog->reject();
        });
        EXPECT_FALSE(form.RunSaveDialog());
        EXPECT_EQ(openFolder, c.folder);
        EXPECT_EQ(saveFolder, c.folder);
        EXPECT_EQ(name, c.proposed);
    }
}

// The detail view: dates as the interface's language writes them (Japanese here, whatever the
// system's locale), and every column as wide as its heading and its entries.
TEST_F(RealDialogs, DetailColumnsFitAndDatesFollowTheInterface) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QFile file(InDir("a.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    file.close();
    form.Dialogs().StartOpenAt(InDir("a.jpg"));
    QString date;
    QStringList narrow;
    WhenDialogUp([&](const DialogParts& p) {
        auto* detail = p.dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton"));
        auto* tree = p.dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(detail && tree);
        QTest::mouseClick(detail, Qt::LeftButton);
        QAbstractItemModel* model = tree->model();
        (void)QTest::qWaitFor([&] { return model->rowCount(tree->rootIndex()) == 4; }, 5000);
        QApplication::processEvents();
        const QFontMetrics fm(tree->font());
        const QFontMetrics headFm(tree->header()->font());
        for (int r = 0; r < model->rowCount(tree->rootIndex()); ++r) {
            const QModelIndex name = model->index(r, 0, tree->rootIndex());
            if (name.data().toString() == QStringLiteral("a.jpg")) date = model->index(r, 3, tree->rootIndex()).data().toString();
            for (int col = 1; col < 4; ++col) {
                const QString text = model->index(r, col, tree->rootIndex()).data().toString();
                if (fm.horizontalAdvance(text) > tree->columnWidth(col)) narrow << text;
            }
        }
        for (int col = 0; col < 4; ++col) {
            const QString head = model->headerData(col, Qt::Horizontal).toString();
            if (headFm.horizontalAdvance(head) > tree->columnWidth(col)) narrow << head;
        }
        p.dialog->reject();
    });
    EXPECT_FALSE(form.Dialogs().ChooseOpen(prompts, nullptr));
    QLocale::setDefault(before);
    EXPECT_EQ(date, QStringLiteral("2024/03/05 14:07"));
    EXPECT_TRUE(narrow.isEmpty()) << narrow.join(QStringLiteral(" | ")).toStdString();
}

// A folder holding a named pipe, a socket and a file whose name says nothing of its type lists
// (its files; the pipe and the socket are no pictures and do not show) without any of them
// being opened: opening the pipe would wait for a writer for ever, and Qt guesses the type of a
// file named like that from its first bytes. Opens are seen through inotify; a reader left
// waiting on the pipe is let go after a while, so that fault fails the test rather than
// hanging it.
TEST(FileDialogListing, SpecialFilesListWithoutBeingOpened) {
    testsupport::TempDir dir("plm-special");
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = dir.File("socket");
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (const char* name : {"a.jpg", "kmsg"}) {
        QFile f(QString::fromStdString(dir.File(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\n");
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.Path().c_str(), IN_OPEN | IN_ACCESS), 0);

    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread rescue([&] {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) return;
        const int fd = open(dir.File("pipe").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    });

    plm::QtPrompts prompts;
    plm::FileDialog d;
    d.Title = QStringLiteral("開く");
    d.Filter = QStringLiteral("すべて|*");
    d.FileName = QString::fromStdString(dir.File("a.jpg"));
    QStringList listed;
    WhenDialogUp([&](const DialogParts& p) {
        ASSERT_TRUE(p.list);
        listed = Listed(*p.list, 2);
        p.dialog->reject();
    });
    EXPECT_FALSE(prompts.RunFileDialog(nullptr, d));
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    rescue.join();

    EXPECT_EQ(listed, (QStringList{"a.jpg", "kmsg"}));
    QStringList opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(at);
            if (e->len > 0) opened << QString::fromUtf8(e->name);
            at += sizeof(inotify_event) + e->len;
        }
    }
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
    close(watch);
    close(sock);
}

// A message box asked for without a parent (the general error report) belongs to the main
// window, and stands over its middle.
TEST(QtMessageBoxes, CentredOnTheMainWindow) {
    QWidget window;
    window.setGeometry(150, 120, 640, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    plm::QtPrompts prompts;
    prompts.SetMainWindow(&window);
    const std::function<void()> asks[] = {
        [&] { prompts.Message(nullptr, QStringLiteral("書き込めません"), QStringLiteral("ぽるめら")); },
        [&] { prompts.YesNo(nullptr, QStringLiteral("置き換えますか？"), QStringLiteral("保存の確認")); },
        [&] { prompts.YesNoCancel(nullptr, QStringLiteral("保存しますか"), QStringLiteral("確認")); },
    };
    for (const auto& ask : asks) {
        QWidget* parent = nullptr;
        QPoint centre;
        WhenMessageBoxUp([&](QMessageBox& box) {
            parent = box.parentWidget();
            centre = box.frameGeometry().center();
            box.reject();
        });
        ask();
        EXPECT_EQ(parent, &window);
        const QPoint expected = window.frameGeometry().center();
        EXPECT_LE(std::abs(centre.x() - expected.x()), 1) << centre.x() << " " << expected.x();
        EXPECT_LE(std::abs(centre.y() - expected.y()), 1) << centre.y() << " " << expected.y();
    }
}

}  // namespace
}  // namespace palette_test
