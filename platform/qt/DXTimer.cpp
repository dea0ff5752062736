#include "platform/qt/DXTimer.h"

namespace plm {

DXTimer::DXTimer(QObject* parent) : QObject(parent) {
    // One shot per firing, restarted when it fires: the wait is measured from the firing itself,
    // not from when the firing was due.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &DXTimer::Fire);
}

void DXTimer::SetInterval(int ms) {
    interval_ = ms < 0 ? 0 : ms;
    if (enabled_) timer_.start(interval_);
}

void DXTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled_)
        timer_.start(interval_);
    else
        timer_.stop();
}

void DXTimer::Fire() {
    if (!enabled_) return;
    timer_.start(interval_);
    // The handler may disable the timer, which stops the wait just started.
    if (OnTimer) OnTimer();
}

}  // namespace plm
