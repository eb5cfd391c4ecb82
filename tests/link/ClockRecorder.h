// A recorder for the cue clock's views: how often the timecode display was
// told, and which rows' step bars were redrawn.
#pragma once

#include <vector>

#include "link/TimecodeSource.h"

namespace k7::test {

class ClockRecorder : public ClockViews {
public:
    int TimecodeChanges = 0;
    std::vector<int> StepBarRows;
    void TimecodeChanged() override { ++TimecodeChanges; }
    void StepBarChanged(int row) override { StepBarRows.push_back(row); }
};

} // namespace k7::test
