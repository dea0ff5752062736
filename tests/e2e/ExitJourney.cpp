// Ending the program with an unsaved stroke, through the real window: the save question comes
// up over it; Cancel, and Yes with the save dialog cancelled, keep the program running with
// the stroke; Yes saves through the save dialog and then ends; No ends. plm.cfg changes only
// when the program ends.
#include <gtest/gtest.h>

#include <QImage>

#include "tests/e2e/E2e.h"
#include "tests/e2e/E2eLanguage.h"

// Xlib after Qt and GoogleTest: its macros would break their headers.
#include <X11/Xlib.h>

namespace {

using e2e::Win;

const std::string kTitle = "ぽるめら";

// The window manager's close (there is none on this server): WM_DELETE_WINDOW to the window.
void CloseBox(e2e::XServer& x, const Win& w) {
    Display* d = x.Dpy();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w.id;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w.id, False, NoEventMask, &e);
    XFlush(d);
}

// Keys reach a dialog once it holds the focus, which Qt gives it a moment after it appears.
void WaitFocus(e2e::XServer& x, const Win& box) {
    x.Move(box.x + box.w / 2, box.y + 8);
    EXPECT_TRUE(x.WaitUntil([&] { return x.Focus() == box.id; }))
        << "\"" << box.name << "\" never got the focus; " << x.Screenshot("no-focus");
}

void Answer(e2e::XServer& x, const Win& box, const std::string& key) {
    WaitFocus(x, box);
    x.Key(key);
}

// One stamp of the first tool at (100, 75); waits until the picture on screen changed.
void Stamp(e2e::XServer& x, e2e::Session& s, const plm::Surface& picture) {
    x.Click(s.palette.x + e2e::pal::CellX(0), s.palette.y + e2e::pal::kCellY);
    const Win main = s.Main();
    x.Click(main.x + 100, main.y + 75);
    EXPECT_TRUE(x.WaitUntil([&] { return !(x.Grab(main.x, main.y, 200, 150) == picture); }))
        << "no stroke on the screen; " << x.Screenshot("stroke");
}

// The questions and dialogs found by their titles, in each language.
class Exit : public e2e::InLanguage {};

TEST_P(Exit, UnsavedStrokeIsGuardedByTheSaveQuestion) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 700, 600);
    const std::string cfg = folder.ReadFile("plm.cfg");
    const plm::Surface picture = e2e::TestPicture(200, 150, 5);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    // The reference first: its window takes the focus while it stands.
    const plm::Surface asks = e2e::QuestionReference(x, t.saveQuestion, t.yes, t.no, t.cancel);
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, kTitle + " - " + folder.Path("pic.bmp"));
    Stamp(x, s, picture);

    // The close box, the question and its buttons read as Qt draws these texts, Cancel: still
    // running with the stroke, plm.cfg untouched.
    CloseBox(x, s.Main());
    const Win question = x.WaitWindow(t.confirm);
    WaitFocus(x, question);
    EXPECT_EQ(question.w, asks.Width());
    EXPECT_EQ(question.h, asks.Height());
    x.WaitShows(question.x, question.y, asks, "save question");
    x.Key("Escape");
    EXPECT_TRUE(x.WaitGone(t.confirm));
    EXPECT_TRUE(s.app.Running());
    const Win main = s.Main();
    EXPECT_FALSE(x.Grab(main.x, main.y, 200, 150) == picture) << x.Screenshot("after-cancel");
    EXPECT_EQ(folder.ReadFile("plm.cfg"), cfg);

    // The menu's 終了, Yes, and the save dialog cancelled: the same as Cancel.
    x.ContextMenuItem(main, 'x');
    Answer(x, x.WaitWindow(t.confirm), "y");
    Answer(x, x.WaitWindow(t.saveTitle), "Escape");
    EXPECT_TRUE(x.WaitGone(t.saveTitle));
    EXPECT_TRUE(x.WaitGone(t.confirm));
    EXPECT_TRUE(s.app.Running());
    EXPECT_FALSE(folder.Exists("saved.jpg"));
    EXPECT_EQ(folder.ReadFile("plm.cfg"), cfg);

    // The close box, Yes, a name typed into the save dialog: the picture is written with the
    // JPEG filter's extension, then the program ends and stores its placement.
    CloseBox(x, s.Main());
    Answer(x, x.WaitWindow(t.confirm), "y");
    WaitFocus(x, x.WaitWindow(t.saveTitle));
    x.Type(folder.Path("saved"));
    x.Key("Return");
    const std::optional<int> status = s.app.WaitExit();
    ASSERT_TRUE(status.has_value()) << "still running after saving; " << x.Screenshot("after-save");
    EXPECT_EQ(*status, 0) << s.app.Log();
    const QImage saved(QString::fromStdString(folder.Path("saved.jpg")));
    EXPECT_EQ(saved.width(), 200);
    EXPECT_EQ(saved.height(), 150);
    EXPECT_NE(folder.ReadFile("plm.cfg"), cfg);
}

// No to the question of 開く, then the open dialog cancelled: the stroke is still unsaved, so
// the exit asks about it.
TEST_P(Exit, CancelledOpenKeepsTheStrokeUnsaved) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 700, 600);
    const plm::Surface picture = e2e::TestPicture(200, 150, 7);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, kTitle + " - " + folder.Path("pic.bmp"));
    Stamp(x, s, picture);

    x.Click(s.palette.x + e2e::pal::kOpenX, s.palette.y + e2e::pal::kOpenY);
    Answer(x, x.WaitWindow(t.confirm), "n");
    Answer(x, x.WaitWindow(t.openTitle), "Escape");
    EXPECT_TRUE(x.WaitGone(t.openTitle));
    EXPECT_TRUE(x.Find(kTitle + " - " + folder.Path("pic.bmp")).has_value());

    x.ContextMenuItem(s.Main(), 'x');
    Answer(x, x.WaitWindow(t.confirm), "n");
    EXPECT_EQ(s.app.WaitExit(), 0);
}

// A press on an empty canvas draws nothing and leaves nothing unsaved: the exit asks nothing.
TEST_P(Exit, PressOnAnEmptyCanvasAsksNothing) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 700, 600);
    e2e::Session s(x, folder, {}, kTitle + " - ");
    x.Click(s.palette.x + e2e::pal::CellX(0), s.palette.y + e2e::pal::kCellY);
    const Win main = s.Main();
    x.Click(main.x + 100, main.y + 75);
    x.ContextMenuItem(main, 'x');
    EXPECT_TRUE(x.WaitUntil([&] { return !s.app.Running() || x.Find(t.confirm).has_value(); }));
    EXPECT_FALSE(x.Find(t.confirm).has_value()) << x.Screenshot("asked");
    EXPECT_EQ(s.app.WaitExit(), 0);
}

TEST_P(Exit, NoEndsWithoutSaving) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 700, 600);
    const plm::Surface picture = e2e::TestPicture(200, 150, 6);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, kTitle + " - " + folder.Path("pic.bmp"));
    Stamp(x, s, picture);
    const std::string before = folder.ReadFile("pic.bmp");

    x.ContextMenuItem(s.Main(), 'x');
    Answer(x, x.WaitWindow(t.confirm), "n");
    EXPECT_EQ(s.app.WaitExit(), 0);
    EXPECT_EQ(folder.ReadFile("pic.bmp"), before);
    EXPECT_FALSE(folder.Exists("pic.jpg"));
}

INSTANTIATE_TEST_SUITE_P(Languages, Exit, ::testing::ValuesIn(e2e::Languages()), e2e::LanguageTestName());

}  // namespace
