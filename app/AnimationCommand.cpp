// The main window's animation save: the picture with its strokes moving, drawn and encoded on
// a thread of its own while the window goes on being painted, with a progress dialog once it
// has taken half a second.
//
// An animation is an export, not a save of the picture: the caption, the file the picture is
// named by, undo and Modified stay, so the close still asks to save the picture itself. A GIF
// keeps only 256 colours and does not open again, and the still formats are what the picture
// is kept in.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/LocalPath.h"
#include "app/PorumeraApplication.h"
#include "app/TMainForm.h"
#include "canvas/AnimationScene.h"
#include "palette/TToolForm.h"
#include "picturefiles/SaveExtension.h"

std::optional<AnimationFormat> TMainForm::ChosenAnimation() const {
    if (!toolForm_) return std::nullopt;
    return AnimationFilterFormat(toolForm_->Dialogs().Save().FilterIndex);
}

bool TMainForm::SaveAnimation(const QString& path, AnimationFormat format) {
    if (NothingToSave()) return false;
    const std::string file = LocalPath(path);
    std::error_code ec;
    const bool overOriginal =
        reducedOriginal_ && std::filesystem::equivalent(file, reducedOriginal_->path, ec);

    // Taken here: the thread reads only the copies, whatever the canvas does meanwhile.
    const auto scene = std::make_shared<const AnimationScene>(
        canvas_->Tools(), canvas_->StrokeBase(), canvas_->Strokes());
    AnimationFrames frames{scene->Width(), scene->Height(), scene->Moving(),
                           [scene](int f, plm::Surface& out) { scene->DrawFrame(f, out); }};

    std::atomic<int> done{0};
    std::atomic<int> total{1};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            WriteAnimation(file, format, frames, [&](int d, int t) {
                if (AnimationStepHook) AnimationStepHook();
                done = d;
                total = t;
                return !cancel.load();
            });
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    });

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished) loop.quit();
    });
    poll.start();
    // The first half second: the window is painted, input waits (a quick save shows nothing).
    QElapsedTimer clock;
    clock.start();
    while (!finished && clock.elapsed() < AnimationProgressDelayMs)
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    if (!finished) {
        // Modal: the picture and the palette take no input until the file is written.
        QProgressDialog progress(
            QCoreApplication::translate("TMainForm", "アニメーションを保存しています…"),
            QCoreApplication::translate("TMainForm", "キャンセル"), 0, 100, this);
        progress.setWindowTitle(QCoreApplication::translate("TMainForm", "保存"));
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setValue(0);
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] { cancel = true; });
        QObject::connect(&poll, &QTimer::timeout, &progress, [&] {
            if (progress.wasCanceled()) cancel = true;
            progress.setValue(done * 100 / std::max(1, total.load()));
        });
        progress.show();
        loop.exec();
    }
    worker.join();

    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AnimationCancelled&) {
            return false;
        } catch (const std::exception& e) {
            ReportGeneralError(prompts_, e.what());
            return false;
        }
    }
    // The file no longer holds the picture at its original size.
    if (overOriginal) reducedOriginal_.reset();
    return true;
}
