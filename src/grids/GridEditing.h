// The auto-repeat of a value stepped by holding a mouse
// button on it.
#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

#include "grids/GridForm.h"

namespace k7 {

// Auto-repeat of a stepping click: the first repeat 400 ms after the press,
// then after 200, 200, 200, 100, 100, 100, 100 and 100 ms, then every 50 ms,
// until the button is released.
class StepRepeat : public QObject {
    Q_OBJECT
public:
    // `step` (up) runs the step on the grid's current cell.
    StepRepeat(QObject* parent, std::function<void(bool up)> step);
    void Start(bool up);
    void Stop() { timer_->stop(); }
    QTimer* Timer() const { return timer_; }

private:
    void Tick();
    QTimer* timer_;
    std::function<void(bool)> step_;
    int countdown_ = 0;
    bool up_ = true;
};

} // namespace k7
