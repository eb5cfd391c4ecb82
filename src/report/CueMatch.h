// Which cue of one version of a show is which cue of another, paired as a
// person would pair them: cues equal in content first (a longest common
// subsequence over the cue order keeps the cues that stayed in place, and
// equal cues elsewhere were moved), then the rest by name, then by values,
// then by number. A renumbered cue keeps its partner; a moved one is marked.
#pragma once
#include <string>
#include <vector>

#include "show/Show.h"

namespace k7 {

struct CuePairing {
    std::vector<int> PartnerOfA; // per cue of the first show: its cue in the second, or -1 (deleted)
    std::vector<int> PartnerOfB; // per cue of the second show: its cue in the first, or -1 (inserted)
    // Per cue of the second show: true when it was moved against the cues
    // around it (its pair is not on the longest run of pairs in common order).
    std::vector<bool> MovedB;
};

CuePairing MatchCues(const Show& a, const Show& b);

// Everything a cue holds but its number, as one comparable string (a linked
// MIDI entry by its contents).
std::string CueContent(const CueRecord& cue);

} // namespace k7
