#pragma once
// The interval timer: while enabled, it fires when at least Interval milliseconds have passed
// since the previous firing (or since it was enabled). A slow handler therefore delays the next
// firing instead of letting firings bunch up.
#include <QObject>
#include <QTimer>
#include <functional>

namespace plm {

class DXTimer : public QObject {
    Q_OBJECT
public:
    explicit DXTimer(QObject* parent = nullptr);

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    // Enabling a running timer changes nothing; enabling a stopped one starts the wait afresh.
    void SetEnabled(bool enabled);

    // Raised at every firing. Tests call the handler it is connected to directly.
    std::function<void()> OnTimer;

private:
    void Fire();

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};

}  // namespace plm
