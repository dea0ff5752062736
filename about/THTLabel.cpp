#include "about/THTLabel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>

#include <string>

#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Microsoft\\Internet Explorer\\Settings";
constexpr const char* kDefaultLink = "0,0,255";
constexpr const char* kDefaultHover = "255,0,0";
constexpr const char* kDefaultVisited = "255,0,255";
constexpr const char* kDefaultHoverFlag = "no";

THTLabel::Settings g_settings{*ParseColorText(kDefaultLink), *ParseColorText(kDefaultHover),
                              *ParseColorText(kDefaultVisited), false};
// The pointer is over a label; one state for all labels.
bool g_hovered = false;

std::string ReadSetting(const char* name, const char* def) {
    return plm::Registry::ReadString(plm::RegistryRoot::CurrentUser, kSettingsKey, name)
        .value_or(def);
}

uint32_t ReadColorSetting(const char* name, const char* def) {
    return ParseColorText(ReadSetting(name, def)).value_or(*ParseColorText(def));
}

std::optional<std::string> ReadClassDefault(const std::string& key) {
    return plm::Registry::ReadString(plm::RegistryRoot::ClassesRoot, key, "");
}

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

}  // namespace

std::optional<uint32_t> ParseColorText(std::string_view text) {
    uint32_t value = 0x02000000u;
    int shift = 0;
    size_t start = 0;
    for (int part = 0; part < 3; ++part) {
        const size_t comma = text.find(',', start);
        if ((part < 2) != (comma != std::string_view::npos)) return std::nullopt;
        const std::string_view piece = text.substr(start, comma == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : comma - start);
        // Two different defaults tell a number from a text that is none.
        const int n = plm::StrToIntDef(piece, -1);
        if (n != plm::StrToIntDef(piece, -2) || n < 0 || n > 255) return std::nullopt;
        value |= static_cast<uint32_t>(n) << shift;
        shift += 8;
        start = comma + 1;
    }
    return value;
}

QColor ToQColor(uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QString RemovePlaceholder(QString command) {
    // At the very start there is no character before the placeholder to take with it.
    const auto remove = [&command](qsizetype at, qsizetype length) {
        if (at > 0) {
            command.remove(at - 1, length + 1);
        } else {
            command.remove(0, length);
        }
    };
    const qsizetype quoted = command.indexOf(QStringLiteral("\"%1\""));
    if (quoted >= 0) {
        remove(quoted, 4);
    } else if (const qsizetype bare = command.indexOf(QStringLiteral("%1")); bare >= 0) {
        remove(bare, 2);
    }
    return command;
}

QStringList SplitCommandLine(const QString& command) {
    QStringList args;
    qsizetype i = 0;
    const qsizetype n = command.size();
    while (i < n && IsBlank(command[i])) ++i;
    if (i == n) return args;
    // The program path: no escapes, quotes only group.
    QString program;
    if (command[i] == QLatin1Char('"')) {
        const qsizetype close = command.indexOf(QLatin1Char('"'), i + 1);
        program = command.mid(i + 1, close < 0 ? -1 : close - i - 1);
        i = close < 0 ? n : close + 1;
    } else {
        while (i < n && !IsBlank(command[i])) program += command[i++];
    }
    args.append(program);
    for (;;) {
        while (i < n && IsBlank(command[i])) ++i;
        if (i == n) break;
        QString arg;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(command[i]))) {
            const QChar c = command[i];
            if (c == QLatin1Char('\\')) {
                qsizetype slashes = 0;
                while (i < n && command[i] == QLatin1Char('\\')) {
                    ++slashes;
                    ++i;
                }
                if (i < n && command[i] == QLatin1Char('"')) {
                    arg += QString(slashes / 2, QLatin1Char('\\'));
                    if (slashes % 2 == 1) {
                        arg += QLatin1Char('"');
                        ++i;
                    }
                } else {
                    arg += QString(slashes, QLatin1Char('\\'));
                }
            } else if (c == QLatin1Char('"')) {
                if (quoted && i + 1 < n && command[i + 1] == QLatin1Char('"')) {
                    arg += QLatin1Char('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        args.append(arg);
    }
    return args;
}

bool IsWebAddress(const QString& caption) {
    return caption.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           caption.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString MailtoAddress(const QString& caption) {
    if (caption.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) return caption;
    const qsizetype at = caption.indexOf(QLatin1Char('@'));
    const bool address = at > 0 && at < caption.size() - 1 &&
                         caption.indexOf(QLatin1Char('@'), at + 1) < 0 &&
                         !caption.contains(QLatin1Char(' ')) && !caption.contains(QLatin1Char(':'));
    return address ? QStringLiteral("mailto:") + caption : QString();
}

const THTLabel::Settings& THTLabel::SharedSettings() { return g_settings; }

bool THTLabel::Hovered() { return g_hovered; }

THTLabel::THTLabel(QWidget* parent) : QLabel(parent) {
    g_settings.LinkColor = ReadColorSetting("Anchor Color", kDefaultLink);
    g_settings.HoverColor = ReadColorSetting("Anchor Color Hover", kDefaultHover);
    g_settings.VisitedColor = ReadColorSetting("Anchor Color Visited", kDefaultVisited);
    g_settings.HoverUnderline = ReadSetting("Use Anchor Hover Color", kDefaultHoverFlag) == "yes";
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    g_hovered = false;
    fontColor_ = g_settings.LinkColor;
    underline_ = font().underline();

    UrlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    RunCommand = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };

    menu_ = new QMenu(this);
    openAction_ = menu_->addAction(QStringLiteral("開く(&O)"));
    copyAction_ = menu_->addAction(QStringLiteral("コピー(&C)"));
    menu_->setDefaultAction(openAction_);
    connect(openAction_, &QAction::triggered, this, [this] { Click(); });
    connect(copyAction_, &QAction::triggered, this, [this] { CopyCaption(); });
}

void THTLabel::CopyCaption() { QGuiApplication::clipboard()->setText(text()); }

void THTLabel::Click() {
    fontColor_ = g_settings.VisitedColor;
    emit clicked();
    const QString caption = text();
    if (IsWebAddress(caption)) {
        if (UrlOpener && UrlOpener(QUrl(caption))) return;
        const std::optional<std::string> htmClass = ReadClassDefault(".htm");
        if (!htmClass) return;
        RunRegistered(ReadClassDefault(*htmClass + "\\shell\\open\\command"));
        return;
    }
    if (const std::optional<std::string> mailer =
            ReadClassDefault("mailto\\shell\\open\\command")) {
        RunRegistered(mailer);
        return;
    }
    // No mail command registered (never, on Linux): the desktop's URL opener starts the mail
    // program, as it opens web addresses.
    const QString mailto = MailtoAddress(caption);
    if (!mailto.isEmpty() && UrlOpener) UrlOpener(QUrl(mailto));
}

void THTLabel::RunRegistered(const std::optional<std::string>& command) {
    if (!command) return;
    QStringList args = SplitCommandLine(RemovePlaceholder(QString::fromStdString(*command)));
    if (args.isEmpty() || args.front().isEmpty() || !RunCommand) return;
    const QString program = args.takeFirst();
    args.append(text());
    RunCommand(program, args);
}

void THTLabel::paintEvent(QPaintEvent*) {
    if (g_hovered) {
        fontColor_ = g_settings.HoverColor;
        if (g_settings.HoverUnderline) underline_ = true;
    } else {
        fontColor_ = g_settings.LinkColor;
        underline_ = !g_settings.HoverUnderline;
    }
    QPainter painter(this);
    QFont f = font();
    f.setUnderline(underline_);
    painter.setFont(f);
    painter.setPen(ToQColor(fontColor_));
    drawFrame(&painter);
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

void THTLabel::enterEvent(QEnterEvent* event) {
    g_hovered = true;
    update();
    QLabel::enterEvent(event);
}

void THTLabel::leaveEvent(QEvent* event) {
    g_hovered = false;
    update();
    QLabel::leaveEvent(event);
}

void THTLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        menu_->popup(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton) {
        leftPressed_ = true;
    }
    event->accept();
}

void THTLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool click = leftPressed_ && rect().contains(event->position().toPoint());
    leftPressed_ = false;
    if (click) Click();
}

void THTLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) underline_ = font().underline();
    QLabel::changeEvent(event);
}
