// A monkey: seeded random presses, drags, wheel turns and keys over every window the program
// shows (main window, palette, menus, boxes) for a bounded time, on the sanitizer build. It
// must not crash, the sanitizers must stay silent, and at the end the program must still
// answer its menu and end cleanly (LeakSanitizer then checks the exit).
//
// ./test runs it for about a minute with a fresh seed. To replay or run longer:
//   build-asan/tests/e2e/e2e_journeys --gtest_filter='Monkey.*' --seed=1234 --seconds=600
// The palette's open and save buttons are left alone and a file dialog that comes up anyway
// (the save question's Yes) is closed at once: random typing there could write files
// anywhere.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <random>

#include "tests/e2e/E2e.h"

namespace {

using e2e::Win;
using Clock = std::chrono::steady_clock;

const char* const kKeys[] = {"Escape", "Return", "space", "Tab", "ctrl+z", "ctrl+shift+z", "ctrl+t",
                             "ctrl+s", "Up",     "Down",   "Left", "Right", "a",      "u",
                             "r",      "t",      "s",     "n"};

TEST(Monkey, RandomInputKeepsTheProgramAnswering) {
    const unsigned seed = static_cast<unsigned>(
        std::stoul(e2e::Argument("seed", std::to_string(std::random_device{}()))));
    const int seconds = std::stoi(e2e::Argument("seconds", "60"));
    const std::string replay = "monkey seed " + std::to_string(seed) + " (replay: e2e_journeys " +
                               "--gtest_filter='Monkey.*' --seed=" + std::to_string(seed) +
                               " --seconds=" + std::to_string(seconds) + ")";
    std::cout << replay << std::endl;
    SCOPED_TRACE(replay);

    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 600, 500);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(e2e::TestPicture(480, 320, seed)));
    const std::string title = "ぽるめら - " + folder.Path("pic.bmp");
    std::unique_ptr<e2e::Session> s;
    auto start = [&] {
        s.reset();
        s = std::make_unique<e2e::Session>(x, folder, std::vector<std::string>{folder.Path("pic.bmp")}, title);
    };
    start();

    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    int actions = 0, restarts = 0;
    // The exit item was chosen: it ended cleanly, and a new run carries on.
    auto restart = [&] {
        const std::optional<int> status = s->app.WaitExit(0);
        ASSERT_EQ(status, 0) << "after " << actions << " actions\n" << s->app.Log();
        ASSERT_FALSE(s->app.SanitizerReported()) << s->app.Log();
        start();
        ++restarts;
    };
    // Where the program stands, for a failure where it runs on but does not do its part.
    // With the whole window tree: WindowList holds only the screen's mapped children.
    auto tree = [&] {
        std::string out;
        if (FILE* p = ::popen(
                ("xwininfo -root -tree -display " + x.DisplayName() + " 2>&1").c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    };
    auto state = [&] {
        return "windows" + x.WindowList() + "\n" + tree() + s->app.Stacks() + s->app.Log();
    };
    std::optional<Clock::time_point> mainGone;
    while (Clock::now() < end) {
        // The main window goes only as the program ends.
        if (s->Main().id || !s->app.Running()) {
            mainGone.reset();
        } else if (!mainGone) {
            mainGone = Clock::now();
        } else {
            ASSERT_LT(Clock::now() - *mainGone, std::chrono::milliseconds(e2e::kTimeoutMs))
                << "the main window has gone but the program runs on after " << actions
                << " actions; " << x.Screenshot("main-gone") << "\n" << state();
        }
        if (!s->app.Running()) {
            ASSERT_NO_FATAL_FAILURE(restart());
        }
        const std::vector<Win> windows = x.Windows();
        if (windows.empty()) continue;
        bool dialog = false;
        for (const Win& w : windows) {
            if (w.name == "画像ファイルを保存する" || w.name == "画像ファイルを開く") {
                x.SetFocus(w.id);
                x.Key("Escape");
                dialog = true;
            }
        }
        if (dialog) continue;
        // The main window and the palette most of the time, whatever else is up otherwise.
        const Win main = s->Main(), palette = s->Palette();
        const int which = pick(10);
        const Win w = which < 4 && main.id ? main : which < 8 && palette.id ? palette : windows[pick(static_cast<int>(windows.size()))];
        if (w.w <= 0 || w.h <= 0) continue;
        const int px = w.x + pick(w.w), py = w.y + pick(w.h);
        if (palette.id && w.id == palette.id && px - w.x >= 244 && py - w.y >= 77 && py - w.y < 106) continue;
        const int what = pick(100);
        if (what < 35) {
            x.Click(px, py);
        } else if (what < 50) {
            x.Move(px, py);
            x.Down();
            for (int i = 0, n = 1 + pick(8); i < n; ++i) x.Move(px + pick(81) - 40, py + pick(81) - 40);
            x.Up();
        } else if (what < 58) {
            x.Click(px, py, 3);
        } else if (what < 70) {
            x.Wheel(px, py, pick(2) == 0, 1 + pick(3));
        } else if (what < 85) {
            x.Key(kKeys[pick(static_cast<int>(std::size(kKeys)))]);
        } else {
            x.Move(px, py);
        }
        ++actions;
    }
    std::cout << actions << " actions, " << restarts << " restarts" << std::endl;

    // Still answering: close whatever is open, then the menu's exit item ends it cleanly.
    // Each time as they stand now: a window may be shown again or in another place.
    auto others = [&] {
        const unsigned long palette = s->Palette().id;
        std::vector<Win> out;
        for (const Win& w : x.Windows()) {
            if (w.id != s->main.id && w.id != palette) out.push_back(w);
        }
        return out;
    };
    const auto ended = [&] { return !s->app.Running(); };
    // A command the monkey started last (an open from the menu, say) may bring up its question
    // or dialog only once the program, slow on a loaded machine, has taken up that input; so
    // each round first waits until the program has answered all that was sent before, and
    // the closing ends when nothing is open then. Should such a question still come up over
    // the menu, or be the one answered No (its file dialog opens then), the next attempt
    // closes it first.
    std::optional<int> status;
    for (int attempt = 0; attempt < 5 && !status; ++attempt) {
        bool closed = false;
        for (int round = 0; round < 10 && !closed; ++round) {
            if (!x.WaitAnswered(s->main, e2e::kTimeoutMs, ended)) {
                // The monkey's last input chose the exit item: the closing starts over on a
                // new run.
                if (s->app.Running()) break;
                ASSERT_NO_FATAL_FAILURE(restart());
                continue;
            }
            closed = others().empty();
            for (const Win& w : others()) {
                x.SetFocus(w.id);
                x.Key("Escape");
            }
            x.WaitUntil([&] { return others().empty(); }, 1000);
        }
        ASSERT_TRUE(closed) << "Escape did not close" << x.WindowList() << "; "
                            << x.Screenshot("stays") << "\n" << state();
        // The monkey may have dragged the palette over the main window, where the menu is
        // asked for: put it beside the main window first, as a user would.
        const Win main = s->Main();
        if (const Win palette = s->Palette(); palette.id) {
            x.MoveWindow(palette, main.x + main.w + 16, main.y);
            EXPECT_TRUE(x.WaitUntil([&] {
                const Win p = s->Palette();
                return p.x == main.x + main.w + 16 && p.y == main.y;
            })) << "the palette did not move; windows" << x.WindowList();
        }
        // The exit item; asked to save the strokes, the answer is No.
        if (!x.TryContextMenuItem(main, 'x')) continue;
        if (!x.WaitAnswered(s->main, e2e::kTimeoutMs, ended) && !ended()) break;
        if (const std::optional<Win> question = x.Find("確認"); question && x.WaitFocus(*question)) {
            x.Key("n");
        }
        status = s->app.WaitExit();
    }
    EXPECT_EQ(status, 0) << "did not end through its menu; " << x.Screenshot("end") << "\n"
                         << (status ? s->app.Log() : state());
    EXPECT_FALSE(s->app.SanitizerReported()) << s->app.Log();
}

}  // namespace
