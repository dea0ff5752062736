// The hyperlink label: its pure helpers, its colours, its painting, its context menu and what a
// click opens.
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

namespace {

// Tests colour conversion on its own first, then a clickable label from its default settings up to
// its response to mouse events. The painting tests take a label from AboutBoxLabel, put it in a
// hover state and grab it with Render, then measure the pixels through Rendering. Tests that open
// a link put their own UrlOpener in the label beforehand, so the URL is recorded or swallowed and
// no browser starts. Labels are made afresh, while the clipboard is the application's own and is
// cleared before use.
TEST(ParseColorText, Table) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    // Red goes in the lowest byte and blue in the third, under a top byte of 02: 12,34,56 is 0C,
    // 22, 38 in hex and so gives 0x0238220C. A $ marks a hexadecimal number, so $10 is 16. A blank
    // is accepted before a number but not after it.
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
    // The top byte 02 plays no part in the colour, and the low byte is read as red.
    EXPECT_EQ(ToQColor(0x0238220Cu), QColor(12, 34, 56));
}

TEST(HTLabel, ColoursAreTheBrowsersUsualOnes) {
    THTLabel label;
    const THTLabel::Settings& s = label.LinkSettings();
    EXPECT_EQ(s.LinkColor, 0x02FF0000u);
    EXPECT_EQ(s.HoverColor, 0x020000FFu);
    EXPECT_EQ(s.VisitedColor, 0x02FF00FFu);
    EXPECT_FALSE(s.HoverUnderline);
}

// What a grab of the label shows: the pixel nearest a colour and whether a horizontal run of
// that exact colour (an underline) crosses the caption.
struct Rendering {
    QImage image;

    // Sum of the three channel differences at the closest pixel, from 0 for an exact match to 765.
    // Smoothed text may hold no pixel of the exact colour, so callers compare with a threshold. An
    // image without pixels gives 1 << 30.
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
    // The run restarts at each row and at each other colour. Forty pixels is far wider than a
    // letter's stroke at the 12 pixel font used here, so letters alone do not count as a line.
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

// The events are sent straight to the label, so the real pointer's place does not matter and the
// label need not be shown. RGB32 makes each pixel opaque, which the exact comparisons with opaque
// colours need.
Rendering Render(THTLabel& label, bool hovered) {
    if (hovered) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&label, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
    }
    EXPECT_EQ(label.Hovered(), hovered);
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
    // A size in pixels keeps the text the same height whatever the screen's resolution.
    f.setPixelSize(12);
    f.setUnderline(true);
    label->setFont(f);
    label->setText(QStringLiteral("http://porumera.example.org/"));
    return label;
}

TEST(HTLabel, PaintingByHoverState) {
    const QColor blue(0, 0, 255), red(255, 0, 0);
    struct Case {
        bool hovered;
        QColor color;
        QColor notColor;
    };
    const Case cases[] = {{false, blue, red}, {true, red, blue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hovered " << c.hovered);
        auto label = AboutBoxLabel();
        const Rendering r = Render(*label, c.hovered);
        // Blue, red and white lie 510 apart from one another, and an even blend of blue and white
        // is still 510 from red. Smoothed edges therefore cannot pass for the other state's
        // colour.
        EXPECT_LT(r.Distance(c.color), 60);
        EXPECT_GT(r.Distance(c.notColor), 200);
        EXPECT_TRUE(r.Underlined(c.color));
        EXPECT_EQ(r.image.pixelColor(191, 0), QColor(Qt::white));
    }
    // The pointer over one label is over no other.
    auto hovered = AboutBoxLabel();
    auto other = AboutBoxLabel();
    // Only the enter event matters here. This label stays hovered while the other is drawn, so a
    // hover state shared between labels would show.
    Render(*hovered, true);
    EXPECT_FALSE(other->Hovered());
    EXPECT_GT(Render(*other, false).Distance(red), 200);
}

TEST(HTLabel, AClickLeavesNoVisitedColourOnScreen) {
    auto label = AboutBoxLabel();
    label->UrlOpener = [](const QUrl&) { return true; };
    label->Click();
    const Rendering r = Render(*label, false);
    // Magenta is 255 from both blue and white, so neither the link nor its background comes under
    // 200.
    EXPECT_GT(r.Distance(QColor(255, 0, 255)), 200);
    EXPECT_LT(r.Distance(QColor(0, 0, 255)), 60);
}

TEST(HTLabel, HandCursorAndContextMenu) {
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
    // An open popup would take the mouse events meant for the label further down.
    label->ContextMenu()->hide();

    // Emptied first, so the text found afterwards can only come from the copy action.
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
    // The label is 192 wide, so x = 300 is outside it and the count stays at 2.
    QTest::mouseRelease(label.get(), Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(opened.size(), 2u);
}

TEST(HTLabel, ClickOpensTheCaptionThroughTheDesktop) {
    const QString web = QStringLiteral("http://porumera.example.org/");
    const QString mail = QStringLiteral("someone@example.org");
    const QString mailto = QStringLiteral("mailto:someone@example.org");
    struct Case {
        const char* title;
        QString caption;
        bool openerSucceeds;
        QString opened;  // what the desktop's URL opener was given; empty: not called
    };
    // QUrl lowers the case of scheme and host as it parses, so the upper-case rows prove that the
    // caption is recognised, not that its case is kept.
    const Case cases[] = {
        {"opener succeeds", web, true, web},
        {"opener fails: nothing else is tried", web, false, web},
        // Any case of the scheme, and https, are web addresses.
        {"upper-case scheme", QStringLiteral("HTTP://X.ORG/"), true, QStringLiteral("HTTP://X.ORG/")},
        {"https", QStringLiteral("https://x.org/"), true, QStringLiteral("https://x.org/")},
        {"HTTPS", QStringLiteral("HTTPS://X.ORG/"), true, QStringLiteral("HTTPS://X.ORG/")},
        // The desktop opens an e-mail address as a mailto: address.
        {"e-mail address", mail, true, mailto},
        {"mailto: caption", mailto, true, mailto},
        {"MAILTO: caption", QStringLiteral("MAILTO:someone@example.org"), true,
         QStringLiteral("MAILTO:someone@example.org")},
        {"neither a web nor an e-mail address", QStringLiteral("porumera"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        THTLabel label;
        label.setText(c.caption);
        QList<QUrl> opened;
        label.UrlOpener = [&](const QUrl& url) {
            opened.append(url);
            return c.openerSucceeds;
        };
        label.Click();
        // Comparing whole lists also checks the number of calls: a second try after a failed
        // opening would add an entry.
        EXPECT_EQ(opened, c.opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(c.opened)});
    }
}

}  // namespace
