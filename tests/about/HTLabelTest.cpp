// The hyperlink label: its pure helpers, its colours from the registry stand-in, its painting,
// its context menu and what a click runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include "about/THTLabel.h"
#include "platform/Registry.h"

namespace {

using plm::RegistryRoot;
namespace Registry = plm::Registry;

constexpr const char* kIeSettings = "Software\\Microsoft\\Internet Explorer\\Settings";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { Registry::Clear(); }
    void TearDown() override { Registry::Clear(); }
};

TEST(RemovePlaceholder, Table) {
    struct Case {
        const char* command;
        const char* expected;
    };
    const Case cases[] = {
        {R"("C:\Program Files\Browser\browser.exe" -nohome "%1")",
         R"("C:\Program Files\Browser\browser.exe" -nohome)"},
        {R"(browser.exe "%1" -new)", R"(browser.exe -new)"},
        {R"(mailer.exe %1)", R"(mailer.exe)"},
        {R"(mailer.exe /m %1 /q)", R"(mailer.exe /m /q)"},
        {R"(browser.exe -url)", R"(browser.exe -url)"},
        {R"(a %1 "%1")", R"(a %1)"},  // the quoted form is looked for first
        {R"("%1")", ""},             // nothing before it to take along
        {R"(%1 x)", " x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemovePlaceholder(QString::fromUtf8(c.command)), QString::fromUtf8(c.expected))
            << c.command;
    }
}

TEST(SplitCommandLine, WindowsRules) {
    struct Case {
        const char* command;
        std::vector<const char*> args;
    };
    const Case cases[] = {
        {R"("C:\Program Files\Browser\browser.exe" -nohome)",
         {R"(C:\Program Files\Browser\browser.exe)", "-nohome"}},
        {R"(C:\tools\mailer.exe   /m  "a b" c\"d e\\"f g")", {R"(C:\tools\mailer.exe)", "/m", "a b", R"(c"d)", R"(e\f g)"}},
        {R"(prog "say ""hi""" a\\b)", {"prog", R"(say "hi")", R"(a\\b)"}},
        {R"(prog "open end)", {"prog", "open end"}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (const char* a : c.args) expected << QString::fromUtf8(a);
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.command)), expected) << c.command;
    }
}

TEST(ParseColorText, Table) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"0,0,255", 0x02FF0000u},
        {"12,34,56", 0x0238220Cu},
        {" 1, 2, 3", 0x02030201u},  // the integer conversion allows leading blanks
        {"$10,0,0", 0x02000010u},
        {"1,2", std::nullopt},
        {"1,2,3,4", std::nullopt},
        {"1,2,", std::nullopt},
        {"red", std::nullopt},
        {"", std::nullopt},
        {"1 ,2,3", std::nullopt},
        {"256,0,0", std::nullopt},
        {"-1,0,0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseColorText(c.text), c.value) << c.text;
    EXPECT_EQ(ToQColor(0x0238220Cu), QColor(12, 34, 56));
}

TEST_F(RegistryTest, SettingsFromTheRegistryWithDefaults) {
    {
        THTLabel label;
        const THTLabel::Settings& s = THTLabel::SharedSettings();
        EXPECT_EQ(s.LinkColor, 0x02FF0000u);
        EXPECT_EQ(s.HoverColor, 0x020000FFu);
        EXPECT_EQ(s.VisitedColor, 0x02FF00FFu);
        EXPECT_FALSE(s.HoverUnderline);
    }
    Registry::WriteString(RegistryRoot::CurrentUser, kIeSettings, "Anchor Color", "10,20,30");
    Registry::WriteString(RegistryRoot::CurrentUser, kIeSettings, "Anchor Color Hover", "garbage");
    Registry::WriteString(RegistryRoot::CurrentUser, kIeSettings, "Anchor Color Visited", "1,2,3");
    Registry::WriteString(RegistryRoot::CurrentUser, kIeSettings, "Use Anchor Hover Color", "yes");
    THTLabel first;
    const THTLabel::Settings& s = THTLabel::SharedSettings();
    EXPECT_EQ(s.LinkColor, 0x021E140Au);
    EXPECT_EQ(s.HoverColor, 0x020000FFu);  // not a colour: the setting's default
    EXPECT_EQ(s.VisitedColor, 0x02030201u);
    EXPECT_TRUE(s.HoverUnderline);

    // The last created label's reading is every label's.
    Registry::Clear();
    THTLabel second;
    EXPECT_EQ(THTLabel::SharedSettings().LinkColor, 0x02FF0000u);
    EXPECT_FALSE(THTLabel::SharedSettings().HoverUnderline);
}

// What a grab of the label shows: the pixel nearest a colour and whether a horizontal run of
// that exact colour (an underline) crosses the caption.
struct Rendering {
    QImage image;

    int Distance(const QColor& c) const {
        int best = 1 << 30;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                best = std::min(best, std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                                          std::abs(p.blue() - c.blue()));
            }
        }
        return best;
    }
    bool Underlined(const QColor& c) const {
        for (int y = 0; y < image.height(); ++y) {
            int run = 0;
            for (int x = 0; x < image.width(); ++x) {
                run = image.pixelColor(x, y) == c ? run + 1 : 0;
                if (run >= 40) return true;
            }
        }
        return false;
    }
};

Rendering Render(THTLabel& label, bool hovered) {
    if (hovered) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&label, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
    }
    EXPECT_EQ(THTLabel::Hovered(), hovered);
    return {label.grab().toImage().convertToFormat(QImage::Format_RGB32)};
}

// The label as the about box has it: 192×12, white background, underlined.
std::unique_ptr<THTLabel> AboutBoxLabel() {
    auto label = std::make_unique<THTLabel>();
    label->setGeometry(0, 0, 192, 12);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, Qt::white);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    QFont f = label->font();
    f.setPixelSize(12);
    f.setUnderline(true);
    label->setFont(f);
    label->setText(QStringLiteral("http://porumera.example.org/"));
    return label;
}

TEST_F(RegistryTest, PaintingByHoverStateAndFlag) {
    const QColor blue(0, 0, 255), red(255, 0, 0), teal(0, 128, 128);
    struct Case {
        const char* flag;  // "Use Anchor Hover Color"; nullptr: not in the registry
        const char* linkColor;
        bool hovered;
        QColor color;
        QColor notColor;
        bool underlined;
    };
    const Case cases[] = {
        {nullptr, nullptr, false, blue, red, true},
        {nullptr, nullptr, true, red, blue, true},
        {"no", "0,128,128", false, teal, blue, true},
        {"yes", nullptr, false, blue, red, false},
        {"yes", nullptr, true, red, blue, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.flag ? c.flag : "(none)") << " hovered " << c.hovered);
        Registry::Clear();
        if (c.flag) Registry::WriteString(RegistryRoot::CurrentUser, kIeSettings, "Use Anchor Hover Color", c.flag);
        if (c.linkColor) Registry::WriteString(RegistryRoot::CurrentUser, kIeSettings, "Anchor Color", c.linkColor);
        auto label = AboutBoxLabel();
        const Rendering r = Render(*label, c.hovered);
        EXPECT_LT(r.Distance(c.color), 60);
        EXPECT_GT(r.Distance(c.notColor), 200);
        EXPECT_EQ(r.Underlined(c.color), c.underlined);
        EXPECT_EQ(r.image.pixelColor(191, 0), QColor(Qt::white));
    }
}

TEST_F(RegistryTest, AClickLeavesNoVisitedColourOnScreen) {
    auto label = AboutBoxLabel();
    label->UrlOpener = [](const QUrl&) { return true; };
    label->Click();
    const Rendering r = Render(*label, false);
    EXPECT_GT(r.Distance(QColor(255, 0, 255)), 200);
    EXPECT_LT(r.Distance(QColor(0, 0, 255)), 60);
}

TEST_F(RegistryTest, HandCursorAndContextMenu) {
    auto label = AboutBoxLabel();
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    const QList<QAction*> items = label->ContextMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("開く(&O)"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("コピー(&C)"));
    EXPECT_EQ(label->ContextMenu()->defaultAction(), items[0]);

    label->show();
    QTest::mousePress(label.get(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(label->ContextMenu()->isVisible());
    label->ContextMenu()->hide();

    QGuiApplication::clipboard()->clear();
    label->CopyAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://porumera.example.org/"));

    std::vector<QUrl> opened;
    label->UrlOpener = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    label->OpenAction()->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://porumera.example.org/")));

    // A left click inside runs the same path; one released outside does not.
    QTest::mouseClick(label.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened.size(), 2u);
    QTest::mousePress(label.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(label.get(), Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(RegistryTest, ClickOpensOrRunsTheRegisteredCommand) {
    const QString web = QStringLiteral("http://porumera.example.org/");
    const QString mail = QStringLiteral("someone@example.org");
    const QString mailto = QStringLiteral("mailto:someone@example.org");
    struct Case {
        const char* title;
        QString caption;
        bool openerSucceeds;
        std::vector<std::pair<const char*, const char*>> classes;  // key, default value
        QString opened;   // what the desktop's URL opener was given; empty: not called
        QStringList run;  // program then arguments; empty: nothing run
    };
    const char* browser = R"("C:\Program Files\Browser\browser.exe" -nohome "%1")";
    const char* mailer = "mailer.exe /compose %1";
    const Case cases[] = {
        {"opener succeeds",
         web,
         true,
         {{".htm", "htmlfile"}, {"htmlfile\\shell\\open\\command", browser}},
         web,
         {}},
        {"opener fails: the browser command",
         web,
         false,
         {{".htm", "htmlfile"}, {"htmlfile\\shell\\open\\command", browser}},
         web,
         {R"(C:\Program Files\Browser\browser.exe)", "-nohome", web}},
        {"opener fails, no .htm class",
         web,
         false,
         {{"htmlfile\\shell\\open\\command", browser}},
         web,
         {}},
        {"opener fails, no command for the class", web, false, {{".htm", "htmlfile"}}, web, {}},
        // Any case of the scheme, and https, are web addresses.
        {"upper-case scheme",
         QStringLiteral("HTTP://X.ORG/"),
         true,
         {{"mailto\\shell\\open\\command", mailer}},
         QStringLiteral("HTTP://X.ORG/"),
         {}},
        {"https",
         QStringLiteral("https://x.org/"),
         true,
         {{"mailto\\shell\\open\\command", mailer}},
         QStringLiteral("https://x.org/"),
         {}},
        {"HTTPS", QStringLiteral("HTTPS://X.ORG/"), true, {}, QStringLiteral("HTTPS://X.ORG/"), {}},
        {"e-mail address: the mail command",
         mail,
         true,
         {{"mailto\\shell\\open\\command", mailer}},
         {},
         {"mailer.exe", "/compose", mail}},
        {"mailto: caption: the mail command",
         mailto,
         true,
         {{"mailto\\shell\\open\\command", mailer}},
         {},
         {"mailer.exe", "/compose", mailto}},
        // Without a mail command (always so on Linux) the desktop opens a mailto: address.
        {"e-mail address, no mail command", mail, true, {{".htm", "htmlfile"}}, mailto, {}},
        {"mailto: caption, no mail command", mailto, true, {}, mailto, {}},
        {"MAILTO: caption, no mail command",
         QStringLiteral("MAILTO:someone@example.org"),
         true,
         {},
         QStringLiteral("MAILTO:someone@example.org"),
         {}},
        {"neither a web nor an e-mail address, no mail command",
         QStringLiteral("porumera"),
         true,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Registry::Clear();
        for (const auto& [key, value] : c.classes) Registry::WriteString(RegistryRoot::ClassesRoot, key, "", value);
        THTLabel label;
        label.setText(c.caption);
        QList<QUrl> opened;
        QStringList run;
        int runs = 0;
        label.UrlOpener = [&](const QUrl& url) {
            opened.append(url);
            return c.openerSucceeds;
        };
        label.RunCommand = [&](const QString& program, const QStringList& args) {
            ++runs;
            run = QStringList{program} + args;
            return true;
        };
        label.Click();
        EXPECT_EQ(opened, c.opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(c.opened)});
        EXPECT_EQ(runs, c.run.isEmpty() ? 0 : 1);
        EXPECT_EQ(run, c.run);
    }
}

}  // namespace
