// A recorder for the cue clock's views: how often the timecode display was
// told, and which rows' step bars were redrawn.
#pragma once

#include <vector>

#include "link/CueClock.h"

namespace k7::test {

class ClockRecorder : public ClockViews {
public:
    int timecodeChanges = 0;
    std::vector<int> stepBarRows;
    void TimecodeChanged() override { ++timecodeChanges; }
    void StepBarChanged(int row) override { stepBarRows.push_back(row); }
};

} // namespace k7::test
