// The window system chosen on a Wayland session, and what plm.cfg keeps when the windows'
// places cannot be known (natively on Wayland).
#include <QMap>

#include "app/WindowSystem.h"
#include "platform/IniFile.h"
#include "tests/app/MainFormFixture.h"

namespace {

// The rows expect xcb only when either variable points to Wayland, DISPLAY is set and
// QT_QPA_PLATFORM is not given.
TEST(WindowSystemChoice, XWaylandWhenAtHand) {
    struct Case {
        const char* title;
        // The only variables the lookup finds; one left out reads as an empty string.
        QMap<QString, QString> env;
        QString platform;
    };
    const Case cases[] = {
        {"a Wayland session with XWayland: X", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         "xcb"},
        {"the session type alone says Wayland",
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "xcb"},
        {"Wayland without an X server: Qt's choice", {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
        {"QT_QPA_PLATFORM given: it decides",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}, ""},
        {"an X session: Qt's choice", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, ""},
        {"a plain terminal: Qt's choice", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The lookup is passed in, so the rows neither depend on the environment of the test run
        // nor change it.
        EXPECT_EQ(PreferredPlatform([&](const char* name) { return c.env.value(name); }),
                  c.platform);
    }
}

using UnknownPositions = MainFormFixture;

TEST_F(UnknownPositions, PlacementKeepsThePlacesReadAndStoresTheSize) {
    QFile cfg(appDir + "plm.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    // Six different numbers, so a mixed-up key or section shows in the checks.
    cfg.write("[MainWindow]\nX=30\nY=40\nW=500\nH=330\n[ToolBox]\nX=50\nY=60\n");
    cfg.close();
    Start();
    // Set after Start, which has already read the places above, and before the exit that writes
    // them back.
    main->PositionsKnown = false;
    // What a Wayland client sees of its places: nothing that means anything.
    main->move(0, 0);
    tool->move(0, 0);
    // Differs from the 500 × 330 read at start, so finding 520 × 340 shows that the current size
    // was stored.
    main->resize(520, 340);
    main->close();
    TearDown();
    const plm::IniFile saved = plm::IniFile::Load((appDir + "plm.cfg").toStdString());
    // The default of -1 makes a lost key fail, while a 0 would mean that the move above had
    // replaced the place read.
    EXPECT_EQ(saved.ReadInteger("MainWindow", "X", -1), 30);
    EXPECT_EQ(saved.ReadInteger("MainWindow", "Y", -1), 40);
    EXPECT_EQ(saved.ReadInteger("MainWindow", "W", -1), 520);
    EXPECT_EQ(saved.ReadInteger("MainWindow", "H", -1), 340);
    EXPECT_EQ(saved.ReadInteger("ToolBox", "X", -1), 50);
    EXPECT_EQ(saved.ReadInteger("ToolBox", "Y", -1), 60);
}

}  // namespace
