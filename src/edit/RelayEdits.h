// Relay edits: the state each of the console's 32 relays takes when a cue is
// recalled (off, on or a pulse), kept in the cue's ON and Pulse masks.
#pragma once

#include "edit/EditContext.h"

namespace k7 {

struct CueRecord;

constexpr int RelayCount = 32;

enum RelayState : int {
    RelayOff = 0,
    RelayOn = 1,
    RelayPulse = 2
};

// The state relay r (1..32) shows: a set Pulse bit shows a pulse whatever the
// ON bit; otherwise the ON bit decides.
RelayState ShownRelayState(const CueRecord& cue, int relay);
// The state relay r counts as when stepped: ON bit + Pulse bit.
int RelayStateNumber(const CueRecord& cue, int relay);
// "off", "ON", "Pulse" (marked for translation; look it up with UserText where it is shown).
const char* RelayStateText(RelayState state);

// Steps relay r of cue: up (left button) off -> on -> pulse -> off, down (right
// button) off -> pulse -> on -> off. Tells the consoles the new state and, with
// the show's scope auto-update, brings the relay scope of the cue and of the
// next cue (whose unchanged state depends on this one) up to date.
void RelayStep(EditContext& ctx, int cue, int relay, bool up);

// Sets cue's relay scope flag when it differs from whether its relays change
// anything (not `RelaysUnchanged`).
void RelayScopeRefresh(EditContext& ctx, int cue);

} // namespace k7
