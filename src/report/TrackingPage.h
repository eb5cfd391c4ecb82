// The tracking table as one self-contained HTML page, for printing or sending
// to the director: the same colouring as the Tracking window (changes strong,
// levels with a bar, mutes marked, tracked values faint, out-of-scope cells
// hatched).
#pragma once
#include <string>
#include <vector>

#include "report/Tracking.h"

namespace k7 {

// The title of a channel group: "Inputs", "Control groups", "Type 3".
std::string TrackingGroupTitle(uint8_t type);

// `rows` are rows of `tracking`, in the order they are shown; `what` names the
// parameter in the heading ("fader", "all parameters").
std::string TrackingHtml(const Show& show, const ShowTracking& tracking, const std::vector<int>& rows,
                         const std::string& what);

} // namespace k7
