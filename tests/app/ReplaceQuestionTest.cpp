// Saving over a file that is already there asks first, from the palette's save button and from
// the save question alike; the question names the file that will be written, and says when it
// holds the larger original of the reduced picture on screen.
#include <QFile>
#include <QFileInfo>

#include <filesystem>

#include "picturefiles/Bitmap.h"
#include "tests/app/MainFormFixture.h"

namespace {

using plm::Answer;

const QString kCaption = QStringLiteral("保存の確認");

QString Question(const QString& name) {
    return QStringLiteral("「") + name + QStringLiteral("」は既にあります。置き換えますか？");
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReplaceQuestion : public MainFormFixture {
protected:
    QString Caption(const QString& path) const { return QStringLiteral("ぽるめら - ") + path; }
};

// The question is about the name after its extension was added; No shows the dialog again
// with the name as typed, and nothing is written until a name is agreed on.
TEST_F(ReplaceQuestion, NoShowsTheDialogAgainAndYesReplaces) {
    const QString first = WritePicture("first.bmp", 300, 200);
    const QString taken = appDir + "taken.jpg";
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    Start(first);
    prompts.answers = {Answer::No, Answer::Yes};
    prompts.dialogs = {Choose(appDir + "taken", 2), Choose(appDir + "taken", 2)};
    ClickSaveButton();

    ASSERT_EQ(prompts.dialogsRun.size(), 2u);
    EXPECT_EQ(prompts.dialogsRun[1].FileName, appDir + "taken");
    ASSERT_EQ(prompts.shown.size(), 2u);
    for (const plm::test::Shown& s : prompts.shown) {
        EXPECT_EQ(s.text, Question(QStringLiteral("taken.jpg")));
        EXPECT_EQ(s.caption, kCaption);
        EXPECT_TRUE(s.question);
        EXPECT_FALSE(s.cancel);
        // Centred on the main window, not on the palette.
        EXPECT_EQ(s.parent, main.get());
    }
    EXPECT_EQ(Bytes(taken).left(2), QByteArray("\xFF\xD8"));
    EXPECT_EQ(main->windowTitle(), Caption(taken));
}

TEST_F(ReplaceQuestion, CancellingTheDialogAfterNoWritesNothing) {
    const QString first = WritePicture("first.bmp", 300, 200);
    const QString other = WritePicture("other.bmp", 10, 10);
    const QByteArray before = Bytes(other);
    Start(first);
    prompts.answers = {Answer::No};
    prompts.dialogs = {Choose(other, 1), CancelDialog()};
    ClickSaveButton();
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(Bytes(other), before);
    EXPECT_EQ(main->windowTitle(), Caption(first));
}

// A new name, and a folder of that name (which cannot be replaced: the save fails and says
// so), ask nothing.
TEST_F(ReplaceQuestion, NothingToReplaceAsksNothing) {
    const QString first = WritePicture("first.bmp", 300, 200);
    ASSERT_TRUE(QDir(appDir).mkdir("folder.jpg"));
    Start(first);
    prompts.dialogs = {Choose(appDir + "new", 2), Choose(appDir + "folder.jpg", 2)};
    ClickSaveButton();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(QFileInfo::exists(appDir + "new.jpg"));
    ClickSaveButton();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_FALSE(prompts.shown[0].question);
}

// The picture on screen was reduced when it was opened: replacing its file, by any path that
// leads to it, loses the size it has there, and the question says so. Once replaced, the file
// holds the size on screen, and the question is the plain one.
TEST_F(ReplaceQuestion, TheReducedOriginalSaysItsSizeIsLost) {
    const QString big = WritePicture("big.bmp", 2400, 1800);
    const QString small = WritePicture("small.bmp", 30, 20);
    std::filesystem::create_symlink(big.toStdString(), (appDir + "link.bmp").toStdString());
    const QByteArray original = Bytes(big);
    Start(big);
    ASSERT_EQ(main->Canvas().CurrentPicture().Width(), 1600);
    const QString lost = QStringLiteral(
        "\nこのファイルは元の大きさ 2400×1800 の画像です。\n置き換えると 1600×1200 "
        "に縮小され、元の大きさには戻せません。");

    const struct {
        QString chosen;
        QString text;
    } cases[] = {
        {big, Question(QStringLiteral("big.bmp")) + lost},
        {appDir + "./link", Question(QStringLiteral("link.bmp")) + lost},
        {small, Question(QStringLiteral("small.bmp"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        prompts.shown.clear();
        prompts.answers = {Answer::No};
        prompts.dialogs = {Choose(c.chosen, 1), CancelDialog()};
        ClickSaveButton();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, c.text);
    }
    EXPECT_EQ(Bytes(big), original);

    prompts.shown.clear();
    prompts.answers = {Answer::Yes, Answer::No};
    prompts.dialogs = {Choose(big, 1), Choose(big, 1), CancelDialog()};
    ClickSaveButton();
    EXPECT_EQ(plm::ReadBitmapFile(big.toStdString()).Width(), 1600);
    ClickSaveButton();
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, Question(QStringLiteral("big.bmp")));
}

// The save question's Yes runs the same dialog: No to replacing shows it again, and cancelling
// it then abandons the open.
TEST_F(ReplaceQuestion, TheSaveQuestionAsksToo) {
    const QString big = WritePicture("big.bmp", 1300, 1250);
    const QString second = WritePicture("second.bmp", 40, 30);
    const QByteArray original = Bytes(big);
    Start(big);
    Stroke(50, 50);
    prompts.answers = {Answer::Yes, Answer::No};
    prompts.dialogs = {Choose(appDir + "big", 1), CancelDialog()};
    main->OpenPicture(LocalPath(second));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text,
              Question(QStringLiteral("big.bmp")) +
                  QStringLiteral("\nこのファイルは元の大きさ 1300×1250 の画像です。\n置き換えると "
                                 "1248×1200 に縮小され、元の大きさには戻せません。"));
    EXPECT_EQ(prompts.dialogsRun.size(), 2u);
    EXPECT_EQ(Bytes(big), original);
    EXPECT_TRUE(main->Modified());
    EXPECT_EQ(main->Canvas().CurrentPicture().Width(), 1248);
}

}  // namespace
