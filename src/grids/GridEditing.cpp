/*
 * Start resets a countdown to 30 and starts the 50 ms timer; each tick lowers the countdown and
 * fires the step at set counts, then on every tick once it stays at zero.
 */
#include "grids/GridEditing.h"

namespace k7 {

StepRepeat::StepRepeat(QObject* parent, std::function<void(bool)> step)
    : QObject(parent), timer_(new QTimer(this)), step_(std::move(step))
{
    timer_->setObjectName(QStringLiteral("RepeatTimer"));
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &StepRepeat::Tick);
}

void StepRepeat::Start(bool up)
{
    up_ = up;
    countdown_ = 30;
    timer_->start();
}

void StepRepeat::Tick()
{
    if (countdown_ > 0) --countdown_;
    // Eight ticks at 50 ms bring count 22 at 400 ms; later gaps of 4 and 2 counts give 200 and 100
    // ms.
    switch (countdown_) {
    case 22:
    case 18:
    case 14:
    case 10:
    case 8:
    case 6:
    case 4:
    case 2:
    case 0: step_(up_); break;
    default: break;
    }
}

} // namespace k7
