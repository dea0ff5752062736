#include "app/TMainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSessionManager>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "about/TFormAbout.h"
#include "app/LocalPath.h"
#include "app/PorumeraApplication.h"
#include "app/RecoveryOffer.h"
#include "app/WindowSystem.h"
#include "palette/PaletteAccessible.h"
#include "palette/TToolForm.h"
#include "palette/ValueToolTip.h"
#include "picturefiles/Bitmap.h"
#include "picturefiles/PictureCodec.h"
#include "platform/qt/UnpaintedColour.h"
#include "toolsets/PluginScan.h"

namespace {

// Functions, not constants: the translator is installed after static initialisation.
QString MissingFilesText() {
    return TMainForm::tr("必要なファイルが揃っていません. 詳しくはマニュアルをご確認ください.");
}
QString ReadFailedText() { return TMainForm::tr("必要なファイルの読込に失敗しました."); }
QString EndingText() { return TMainForm::tr("終了します"); }

// A built-in data file, found whatever the case of its name (as plug-in files are); the name
// as listed when there is none.
std::string BuiltinPath(const QString& appDir, const BuiltinFile& f) {
    return FindBuiltinFile(LocalPath(appDir), f.path).value_or(LocalPath(appDir) + f.path);
}

}  // namespace

plm::Surface ResourceBitmap(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    try {
        return plm::ReadBitmapMemory(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())));
    } catch (const plm::PlatformError&) {
        return {};
    }
}

// The canvas reads the palette through this; before the palette exists nothing is selected.
class TMainForm::PaletteAdapter final : public PaletteLink {
public:
    TToolForm* form = nullptr;

    int PrimaryTool() const override { return form ? form->PrimaryTool : -1; }
    int SecondaryTool() const override { return form ? form->SecondaryTool : -1; }
    int VariantNumber() const override { return form ? form->VariantNumber() : 0; }
    int GetOpacity() const override { return form ? form->GetOpacity() : 255; }
    int GetBrushSize() const override { return form ? form->GetBrushSize() : 99; }
    void SetOpacity(int opacity) override {
        if (form) form->SetOpacity(opacity);
    }
    void SetBrushSize(int size) override {
        if (form) form->SetBrushSize(size);
    }
    void RepaintPalette() override {
        if (form) form->Repaint();
    }
};

TMainForm::TMainForm(const QString& appDir, std::string picture, plm::Prompts& prompts)
    : TMainForm(AppPaths::InOneFolder(appDir), std::move(picture), prompts) {}

TMainForm::TMainForm(AppPaths paths, std::string picture, plm::Prompts& prompts)
    : Paths(std::move(paths)),
      AppDir(Paths.DataDir),
      PositionsKnown(WindowPositionsKnown()),
      prompts_(prompts),
      startPicture_(std::move(picture)) {
    setWindowTitle(ApplicationTitle());
    setAttribute(Qt::WA_QuitOnClose);
    setAcceptDrops(true);

    // The drawing control sits at (0,0) at its own size; the rest of the client area shows the
    // button face, and scroll bars appear when the window is smaller than the control.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Button);
    draw_ = new plm::DXDraw;
    scroll_->setWidget(draw_);
    // The wheel over the picture or the scroll bars belongs to the main window.
    for (QWidget* w : {scroll_->viewport(), static_cast<QWidget*>(scroll_->horizontalScrollBar()),
                       static_cast<QWidget*>(scroll_->verticalScrollBar())}) {
        w->installEventFilter(this);
    }

    paletteLink_ = std::make_unique<PaletteAdapter>();
    canvas_ = std::make_unique<PaintCanvas>(*draw_, Tools, *paletteLink_, Picture);
    canvas_->ActivateMainWindow = [this] {
        if (!isActiveWindow()) activateWindow();
    };
    canvas_->OnUndoStateChange = [this](bool undo, bool redo) {
        undoAction->setEnabled(undo);
        redoAction->setEnabled(redo);
    };
    canvas_->OnStrokeStart = [this] { endAgreed_ = false; };
    CreateMenu();
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) { CommitData(manager); });

    // The placement file: a file that cannot be read is an empty one.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    Placed = ClampPlacement(ReadPlacement(plm::IniFile::Load(LocalPath(Paths.ConfigFile))),
                            screenSize.width(), screenSize.height());
    move(Placed.X, Placed.Y);
    resize(Placed.W, Placed.H);
}

TMainForm::~TMainForm() {
    // FormDestroy: the placement file is written at every normal exit; failing to write it
    // never stops the program.
    // Natively on Wayland the windows' places are unknown: the ones read are kept.
    const Placement out{PositionsKnown ? x() : Placed.X, PositionsKnown ? y() : Placed.Y, width(),
                        height(), Placed.ToolX, Placed.ToolY};
    try {
        MakeParentFolder(Paths.ConfigFile);
        WritePlacement(LocalPath(Paths.ConfigFile), out);
    } catch (const std::exception&) {
    }
    canvas_.reset();
}

void TMainForm::CreateMenu() {
    PopupMenu = new QMenu(this);
    auto add = [this](const QString& caption, const QKeySequence& key) {
        QAction* a = PopupMenu->addAction(caption);
        if (!key.isEmpty()) a->setShortcut(key);
        // Shortcuts work from the main window while the menu is closed.
        addAction(a);
        return a;
    };
    undoAction = add(tr("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction = add(tr("やり直し(&R)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    PopupMenu->addSeparator();
    wheelOpacityAction =
        add(tr("ホイールは透明度(&T)"), QKeySequence(Qt::CTRL | Qt::Key_T));
    wheelSizeAction = add(tr("ホイールは縮尺率(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    PopupMenu->addSeparator();
    copyAction = add(tr("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    pasteAction = add(tr("貼り付け(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V));
    PopupMenu->addSeparator();
    aboutAction = add(tr("バージョン情報(&A)"), {});
    exitAction = add(tr("終了(&X)"), {});

    undoAction->setEnabled(false);
    redoAction->setEnabled(false);
    auto* wheelGroup = new QActionGroup(this);
    wheelGroup->setExclusive(true);
    for (QAction* a : {wheelOpacityAction, wheelSizeAction}) {
        a->setCheckable(true);
        wheelGroup->addAction(a);
    }
    wheelSizeAction->setChecked(true);

    connect(undoAction, &QAction::triggered, this, [this] { canvas_->mUndoClick(); });
    connect(redoAction, &QAction::triggered, this, [this] { canvas_->mRedoClick(); });
    connect(wheelOpacityAction, &QAction::triggered, this, [this] { canvas_->mTransparentClick(); });
    connect(wheelSizeAction, &QAction::triggered, this, [this] { canvas_->mSizeClick(); });
    connect(copyAction, &QAction::triggered, this, [this] { CopyPicture(); });
    connect(pasteAction, &QAction::triggered, this, [this] { PastePicture(); });
    // The menu shows 貼り付け disabled while the clipboard holds no picture, looked at as it
    // opens. Ctrl+V works whatever the item last showed, and looks at the clipboard itself: a
    // window system may tell of a new clipboard only as the keys arrive (Wayland gives it with
    // the keyboard focus).
    connect(PopupMenu, &QMenu::aboutToShow, this,
            [this] { pasteAction->setEnabled(ClipboardHasPicture()); });
    connect(PopupMenu, &QMenu::aboutToHide, this, [this] { pasteAction->setEnabled(true); });
    connect(aboutAction, &QAction::triggered, this, [this] { mAboutClick(); });
    // Through closeEvent, like the window's close box: the same question guards both.
    connect(exitAction, &QAction::triggered, this, [this] { close(); });
}

void TMainForm::SetWindows(TToolForm* toolForm, TFormAbout* formAbout,
                           std::unique_ptr<TFormAbout> splash) {
    toolForm_ = toolForm;
    formAbout_ = formAbout;
    splash_ = std::move(splash);
    paletteLink_->form = toolForm;
    if (toolForm_) toolForm_->ReplaceNote = [this](const QString& path) { return ReplaceNote(path); };
    // The wheel goes to the window with the focus: turned over the palette while the main
    // window has it, it changes the opacity or size.
    if (toolForm_) toolForm_->installEventFilter(this);
}

void TMainForm::SetCaption() {
    setWindowTitle(ApplicationTitle() + QStringLiteral(" - ") +
                   (fromClipboard_ ? tr("(クリップボード)") : ShownPath(FileName)));
}

void TMainForm::SetMessage(const QString& text) {
    if (splash_) splash_->SetMessage(text);
    QCoreApplication::processEvents();
}

void TMainForm::ReleaseSplash() {
    if (!splash_) return;
    splash_->close();
    splash_.reset();
}

void TMainForm::FailStartup(const QString& text, bool splashFirst) {
    if (splashFirst) ReleaseSplash();
    prompts_.Message(nullptr, text, EndingText());
    ReleaseSplash();
    terminated_ = true;
    QCoreApplication::exit(1);
}

void TMainForm::showEvent(QShowEvent* event) {
    // Until its first paint the window shows the button face, not what was on the screen.
    SetUnpaintedColour(*this, scroll_->palette().color(QPalette::Button).rgb());
    QWidget::showEvent(event);
    // The system's requests to repaint reach the window, not its widgets (see eventFilter).
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    if (shown_) return;
    shown_ = true;
    // After the window has appeared, as the first thing the message loop does.
    QMetaObject::invokeMethod(this, [this] { FormShow(); }, Qt::QueuedConnection);
}

bool TMainForm::LoadBuiltinData() {
    try {
        for (const BuiltinFile& f : BuiltinFiles()) {
            const std::string path = BuiltinPath(AppDir, f);
            switch (f.kind) {
                case BuiltinKind::Skin:
                    toolForm_->Skin = plm::ReadBitmapFile(path);
                    break;
                case BuiltinKind::Page:
                    toolForm_->PageBitmaps[static_cast<std::size_t>(f.index)] =
                        PagePart(plm::ReadBitmapFile(path));
                    break;
                case BuiltinKind::Tool: {
                    // Checked, not decoded (its 10 MB would only be thrown away), and held
                    // open: its patterns are read through it when its tools are drawn.
                    const CheckedSheet sheet = CheckSheetFile(path);
                    Tools.Items[static_cast<std::size_t>(f.index)].SetPictureFile(
                        sheet.File, sheet.Width, sheet.Height);
                    break;
                }
            }
        }
    } catch (const std::exception&) {
        // Any reading error, running out of memory included.
        FailStartup(ReadFailedText(), true);
        return false;
    }
    // A data file narrower than 4 pixels is damaged.
    bool ok = toolForm_->Skin.Width() >= 4;
    for (int page = 0; page < kBuiltinSets; ++page) ok = ok && toolForm_->PageBitmaps[page].Width() >= 4;
    for (int t = 0; t < kBuiltinSets * kSetSize; ++t) ok = ok && Tools.Items[t].PictureWidth() >= 4;
    if (!ok) {
        FailStartup(ReadFailedText(), false);
        return false;
    }
    return true;
}

void TMainForm::FormShow() {
    // Always on top, but a window system without a manager stacks by mapping order, and the
    // main window was mapped last: raised, the splash stands above it until it closes.
    if (splash_) splash_->raise();
    SetMessage(tr("基本セット読み込み中"));

    bool all = true;
    for (const BuiltinFile& f : BuiltinFiles()) {
        all = FindBuiltinFile(LocalPath(AppDir), f.path).has_value() && all;
    }
    if (!all) {
        FailStartup(MissingFilesText(), false);
        return;
    }

    // Before the picture is read: it may be the file a cut-short save left a copy of.
    OfferRecoveries(this, prompts_);
    SetCaption();
    if (!startPicture_.empty()) OpenPicture(startPicture_);
    if (!LoadBuiltinData()) return;

    SetMessage(tr("プラグイン読込開始"));
    std::vector<std::string> pluginDirs;
    for (const QString& dir : Paths.PluginDirs) pluginDirs.push_back(LocalPath(dir));
    // The splash shows a description's name at most every 20 ms, before it is read and before
    // its set's files are checked: showing each of thousands of names would take longer than
    // reading them, and a set's files are checked in a few milliseconds.
    QElapsedTimer shown;
    const auto show = [&](const std::string& name) {
        if (shown.isValid() && shown.elapsed() < 20) return;
        SetMessage(
            tr("プラグイン読み込み中 -\\%1").arg(QString::fromStdString(PrintableName(name))));
        shown.start();
    };
    ScanPluginFolders(pluginDirs, Tools, toolForm_->PageBitmaps, show, show);
    Tools.BuildPatterns();
    SetMessage(tr("プラグイン読込完了"));

    toolForm_->OnOpenRequest = [this](TToolForm&) { OpenPictureDialog(); };
    toolForm_->OnSaveRequest = [this](TToolForm& f) { SavePicture(f.Dialogs().Save().FileName); };

    toolForm_->move(Placed.ToolX, Placed.ToolY);
    toolForm_->PageCount = Tools.SetCount;
    toolForm_->Repaint();
    // Only now, with its face loaded and at its place: shown earlier, it would stand black
    // (no skin yet) where the system put it, and jump here.
    toolForm_->show();

    // The 100 ms pass with the windows painting: the palette has just been shown.
    QEventLoop wait;
    QTimer::singleShot(100, &wait, &QEventLoop::quit);
    wait.exec();
    ReleaseSplash();
}

void TMainForm::TakePictureSize(int w, int h) {
    // As large as the picture, but never past the screen's available area: a window moved
    // onto it if need be, the scroll bars showing the rest of a picture larger than that.
    const QScreen* s = screen();
    if (!s) {
        resize(w, h);
        return;
    }
    const QRect avail = s->availableGeometry();
    const QRect frame = frameGeometry();
    const int extraW = frame.width() - width();
    const int extraH = frame.height() - height();
    const int cw = std::min(w, std::max(1, avail.width() - extraW));
    const int ch = std::min(h, std::max(1, avail.height() - extraH));
    resize(cw, ch);
    const int fx =
        std::clamp(frame.x(), avail.left(), avail.left() + avail.width() - (cw + extraW));
    const int fy = std::clamp(frame.y(), avail.top(), avail.top() + avail.height() - (ch + extraH));
    if (fx != frame.x() || fy != frame.y()) move(fx, fy);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    // The scroll area fills the client area, however small: no layout puts a minimum on it.
    scroll_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void TMainForm::mAboutClick() {
    if (formAbout_) formAbout_->exec();
}

void TMainForm::CaptureToolPosition() {
    if (!toolForm_ || !PositionsKnown) return;
    Placed.ToolX = toolForm_->x();
    Placed.ToolY = toolForm_->y();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!QueryEnd()) {
        event->ignore();  // keeps running, nothing changed
        return;
    }
    // The palette's place is taken before any window is destroyed.
    CaptureToolPosition();
    // Withdrawn with its main window: left standing, it could keep the program from ending
    // when the main window closes.
    if (toolForm_) toolForm_->hide();
    QWidget::closeEvent(event);
    // The main window closing ends the program, whatever else Qt counts as still open: left to
    // Qt's last-window rule, a close taken while other input was still queued could leave the
    // program running with no window to reach it.
    QCoreApplication::exit(0);
}

void TMainForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    canvas_->RepaintRequested();
}

void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) canvas_->FormDeactivate();
    if (event->type() == QEvent::WindowStateChange) FollowMinimised();
}

void TMainForm::FollowMinimised() {
    // The palette has no taskbar entry of its own: minimised on its own it could not be
    // brought back, and left standing it would float over other programs. So it is withdrawn
    // while the main window is minimised and comes back with it.
    if (!toolForm_) return;
    if (isMinimized()) {
        if (toolForm_->isVisible()) {
            paletteWithdrawn_ = true;
            toolForm_->hide();
        }
    } else if (paletteWithdrawn_) {
        paletteWithdrawn_ = false;
        // A window manager that minimised the palette along with its main window left it
        // minimised; shown so, it would take the main window down again.
        toolForm_->setWindowState(toolForm_->windowState() & ~Qt::WindowMinimized);
        toolForm_->show();
    }
}

void TMainForm::contextMenuEvent(QContextMenuEvent* event) {
    PopupMenu->popup(event->globalPos());
    event->accept();
}

void TMainForm::wheelEvent(QWheelEvent* event) {
    canvas_->FormMouseWheel(event->angleDelta().y());
    // The value the wheel set, beside the pointer, for a moment after the wheel stops.
    if (toolForm_) {
        const QString value = wheelOpacityAction->isChecked()
                                  ? OpacityValueText(toolForm_->GetOpacity())
                                  : SizeValueText(toolForm_->GetBrushSize());
        ShowValueToolTip(event->globalPosition().toPoint(), value, this, 1500);
    }
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == windowHandle()) {
        // The system asks for part of the window again. Qt puts back what its backing store
        // holds and repaints no widget, so the drawing control keeps showing what it shows
        // (its preview too); any other part is the form's own area, and its repaint refreshes
        // the display, keeping a preview still under the pointer. The present repaints only
        // the drawing control: no request comes back.
        const QWidget* view = scroll_->viewport();
        const QRect drawn = QRect(draw_->mapTo(this, QPoint(0, 0)), draw_->size()) &
                            QRect(view->mapTo(this, QPoint(0, 0)), view->size());
        const QRegion formArea = static_cast<QPaintEvent*>(event)->region() - drawn;
        if (!formArea.isEmpty()) canvas_->RepaintRequested();
        return false;
    }
    // The wheel changes opacity or size; it never scrolls the picture.
    if (event->type() == QEvent::Wheel) {
        const bool overPalette = toolForm_ && watched == toolForm_;
        if (!overPalette || isActiveWindow()) {
            wheelEvent(static_cast<QWheelEvent*>(event));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls()) {
        for (const QUrl& url : mime->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    OpenDroppedFiles(urls);
}
