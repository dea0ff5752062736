// Ending the program with unsaved strokes: the menu's 終了 and the window's close box ask the
// save question; Cancel (or Yes with the save dialog cancelled, or a failed save) keeps the
// program running with nothing changed; plm.cfg is written only when the program ends.
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "picturefiles/PictureCodec.h"
#include "tests/app/MainFormFixture.h"

namespace {

using plm::Answer;
using plm::FileDialog;

const QString kQuestion = QStringLiteral("編集中の画像を保存しますか");

class Exit : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        picture = WritePicture("picture.bmp", 200, 150, 0x304050);
        Start(picture);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    plm::Surface Current() { return main->Canvas().CurrentPicture(); }
    // The windows destroyed as the program ends them (FormDestroy writes plm.cfg).
    void Destroy() {
        about.reset();
        tool.reset();
        main.reset();
    }
    QString Cfg() const { return appDir + "plm.cfg"; }
    // The window's close box, or the menu's 終了; true when the window closed.
    bool End(bool viaMenu) {
        if (!viaMenu) return main->close();
        main->exitAction->trigger();
        return !main->isVisible();
    }
    // The work as it stands, to compare after a question that was turned down.
    struct Work {
        plm::Surface picture;
        bool modified, undo;
        QString caption;
        std::string fileName;
        friend bool operator==(const Work&, const Work&) = default;
    };
    Work Now() {
        return {Current(), main->Modified(), main->undoAction->isEnabled(), main->windowTitle(),
                main->FileName};
    }

    QString picture;
};

// How the user answers, and what must follow.
struct EndCase {
    const char* name;
    Answer answer;
    const char* saveAs;  // the name chosen in the save dialog; nullptr: dialog cancelled
    bool ends;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ExitAnswers : public Exit, public ::testing::WithParamInterface<std::tuple<EndCase, bool>> {};

TEST_P(ExitAnswers, AfterAStroke) {
    const auto& [c, viaMenu] = GetParam();
    Stroke(60, 60);
    const Work before = Now();
    const plm::Surface stroked = Current();
    prompts.answers = {c.answer};
    if (c.answer == Answer::Yes) {
        prompts.dialogs = {
            c.saveAs ? Choose(appDir + c.saveAs, 1)
                     : std::function<bool(FileDialog&)>([](FileDialog&) { return false; })};
    }
    const QStringList filesBefore = QDir(appDir).entryList(QDir::Files);

    EXPECT_EQ(End(viaMenu), c.ends);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, kQuestion);
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("確認"));
    EXPECT_TRUE(prompts.shown[0].question);
    EXPECT_EQ(prompts.dialogsRun.size(), c.answer == Answer::Yes ? 1u : 0u);
    if (!prompts.dialogsRun.empty()) {
        EXPECT_EQ(prompts.dialogsRun[0].Title, QStringLiteral("画像ファイルを保存する"));
    }
    // plm.cfg only when the program really ends.
    EXPECT_FALSE(QFileInfo::exists(Cfg()));

    if (c.saveAs) {
        // The bitmap filter adds ".bmp"; the picture saved is the one with the stroke.
        const QString written = appDir + c.saveAs + ".bmp";
        ASSERT_TRUE(QFileInfo::exists(written));
        EXPECT_EQ(DecodePicture(written.toStdString()), stroked);
    } else {
        EXPECT_EQ(QDir(appDir).entryList(QDir::Files), filesBefore);
    }
    if (c.ends) {
        Destroy();
        EXPECT_TRUE(QFileInfo::exists(Cfg()));
    } else {
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(Now(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitAnswers,
    ::testing::Combine(::testing::Values(EndCase{"Cancel", Answer::Cancel, nullptr, false},
                                         EndCase{"No", Answer::No, nullptr, true},
                                         EndCase{"YesSaved", Answer::Yes, "kept", true},
                                         // Asked to keep the work, then not saved: it stays.
                                         EndCase{"YesDialogCancelled", Answer::Yes, nullptr,
                                                 false}),
                       ::testing::Values(true, false)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_Menu" : "_CloseBox");
    });

TEST_F(Exit, WithoutStrokesNothingIsAsked) {
    EXPECT_TRUE(End(true));
    EXPECT_TRUE(prompts.shown.empty());
    Destroy();
    EXPECT_TRUE(QFileInfo::exists(Cfg()));
}

// plm.cfg goes through the same writer as pictures: kept behind a link, it stays there.
TEST_F(Exit, PlacementFileBehindALinkStaysThere) {
    ASSERT_TRUE(QDir().mkpath(appDir + "elsewhere"));
    ASSERT_TRUE(QFile::link(appDir + "elsewhere/real.cfg", Cfg()));
    EXPECT_TRUE(End(true));
    Destroy();
    EXPECT_TRUE(QFileInfo(Cfg()).isSymLink());
    QFile real(appDir + "elsewhere/real.cfg");
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    EXPECT_TRUE(real.readAll().startsWith("[MainWindow]"));
}

// Yes, and the save fails: the message names the file and the reason, and the program stays.
TEST_F(Exit, FailedSaveKeepsTheProgramRunning) {
    Stroke(60, 60);
    const Work before = Now();
    const QString blocked = picture + "/inside";  // a file where a folder would be
    prompts.answers = {Answer::Yes};
    prompts.dialogs = {Choose(blocked, 1)};
    EXPECT_FALSE(End(false));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(
        prompts.shown[1].text,
        QStringLiteral("「") + blocked +
            QStringLiteral(
                ".bmp」を保存できませんでした。\nパスの途中にフォルダーでないものがあります。"));
    EXPECT_EQ(prompts.shown[1].caption, QStringLiteral("ぽるめら"));
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(Now(), before);
    EXPECT_FALSE(QFileInfo::exists(Cfg()));
}

// A logout's question, answered No, lets the closing that follows through without asking
// again; a stroke made after a logout was called off asks anew.
TEST_F(Exit, AnsweredOnceForTheWorkAsItStands) {
    Stroke(60, 60);
    prompts.answers = {Answer::No};
    EXPECT_TRUE(main->QueryEnd());
    EXPECT_TRUE(main->QueryEnd());
    EXPECT_EQ(prompts.shown.size(), 1u);

    Stroke(120, 90);
    prompts.answers = {Answer::Cancel};
    EXPECT_FALSE(End(false));
    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_TRUE(main->isVisible());
}

}  // namespace
