// The consoles of the rig (ConsolesUsed, bit n = role n) and the role this console plays.
#include "config/ConfigState.h"

#include "util/FileIO.h"

namespace k7 {

namespace {

uint32_t Bit(int r) { return 1u << r; }
bool InFoh(int r) { return r >= 0 && r < RoleCount && (FohGroupMask & Bit(r)); }
bool InMon(int r) { return r >= 0 && r < RoleCount && (MonGroupMask & Bit(r)); }

} // namespace

// Reads role r's bit in ConsolesUsed; out-of-range roles read as up.
bool ConfigState::PresentDown(int r) const { return r >= 0 && r < RoleCount && (consolesUsed_ & Bit(r)); }

bool ConfigState::PresentEnabled(int r) const
{
    // Roles 0, 4 and the standalone role can always be pressed; FOH group members need role 0
    // present, MON group members role 4.
    if (r == 0 || r == 4 || r == StandaloneRole) return true;
    return (InFoh(r) && PresentDown(0)) || (InMon(r) && PresentDown(4));
}

bool ConfigState::ShowRolesAtStart() const { return Model().RolesAtStart; }

void ConfigState::OpenRolesPanel()
{
    if (role_ >= 0 && role_ < RoleCount) captionRole_ = role_;
}

void ConfigState::TogglePresent(int r, bool down)
{
    if (r < 0 || r >= RoleCount) return;
    // Any other button cancels standalone; toggling standalone itself leaves only its bit set.
    if (r != StandaloneRole) consolesUsed_ &= ~Bit(StandaloneRole);
    consolesUsed_ = down ? consolesUsed_ | Bit(r) : consolesUsed_ & ~Bit(r);
    switch (r) {
    case 0:
        if (!down) consolesUsed_ &= ~FohGroupMask;
        break;
    case 4:
        if (!down) consolesUsed_ &= ~MonGroupMask;
        break;
    // Roles 1 and 9, and roles 5 and 10, exclude each other: setting either clears its partner.
    case 1: consolesUsed_ &= ~Bit(9); break;
    case 9: consolesUsed_ &= ~Bit(1); break;
    case 5: consolesUsed_ &= ~Bit(10); break;
    case 10: consolesUsed_ &= ~Bit(5); break;
    case StandaloneRole: consolesUsed_ = Bit(StandaloneRole); break;
    default: break;
    }
    // A present button that is up shows its caption in black.
    if (captionRole_ != RoleNotSet && !PresentDown(captionRole_)) captionRole_ = RoleNotSet;
    // When the toggled role is alone among the low 16 bits it becomes this console's role, e.g.
    // pressing 4 with nothing else down; otherwise only Connect is recomputed.
    if (r != StandaloneRole && (consolesUsed_ & 0xFFFF) == Bit(r)) {
        role_ = r;
        captionRole_ = r;
        ApplyRole(r);
    } else {
        ApplyConnectRule();
    }
}

void ConfigState::PressThisOne(int r)
{
    if (r < 0 || r >= RoleCount) return;
    if (!PresentDown(r)) TogglePresent(r, true);
    role_ = r;
    captionRole_ = r;
    ApplyRole(r);
}

void ConfigState::ApplyRole(int r)
{
    // Roles 0, 1, 4, 5, 9 and 10 get audio engine and timecode; DeruRurodud also for 3 and 8.
    AudioEngine = r == 0 || r == 1 || r == 4 || r == 5 || r == 9 || r == 10;
    Timecode = AudioEngine;
    DeruRurodud = AudioEngine || r == 3 || r == 8;

    // The optical ID still holds the previous role's value here, so moving from ID 22 or 23 to a
    // FOH role swaps MON.SKT for FOH.skt, and the reverse for MON roles; other names are kept.
    if (opticalId_ > 21 && InFoh(r) && EqualIgnoringCase(socketsText_, "MON.SKT"))
        SetSocketsFile("FOH.skt");
    else if (opticalId_ < 22 && InMon(r) && EqualIgnoringCase(socketsText_, "FOH.SKT"))
        SetSocketsFile("MON.skt");

    int id = 0;
    switch (r) {
    case 0: id = 20; break;
    case 1:
    case 2:
    case 3:
    case 9: id = 21; break;
    case 4: id = 22; break;
    case 5:
    case 6:
    case 8:
    case 10: id = 23; break;
    default: id = 0; break;
    }
    SetOpticalId(id);
    // Even IDs (20, 22 and the 0 of other roles) make this console the network master.
    netMaster_ = id % 2 == 0;
    ApplyConnectRule();
}

void ConfigState::ApplyConnectRule()
{
    const int t = role_;
    const uint32_t present = consolesUsed_ & 0xFFFF;
    // Connect is on when another console of this role's group is present, e.g. role 0 alone in its
    // group gives false.
    Connect = (InFoh(t) && (present & FohGroupMask) != Bit(t)) || (InMon(t) && (present & MonGroupMask) != Bit(t));
}

} // namespace k7
