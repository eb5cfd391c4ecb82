#include "link/CueParameterReceiver.h"

namespace k7 {

void ReceiveCueParameter(EditContext&, ClockViews&, CueClock&, int, const NetMessage&) {}

void ReceiveTimecode(EditContext&, ClockViews&, CueClock&, int, const NetMessage&) {}

} // namespace k7
