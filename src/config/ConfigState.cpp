/*
 * Keeps the configuration window's fields consistent. Each setter clamps to its range, returns at
 * once when nothing changes, records a surface or engine change and may call other setters, so one
 * edit can cascade: a GPI change can push the relays, and a threshold change can lower the
 * hysteresis. BalanceSlaveCards keeps the slave card count large enough for the FX, matrix and
 * output options, dropping options when it cannot add cards. FinishLoading settles enables and
 * change flags once the files are read.
 */
#include "config/ConfigState.h"

#include "util/IntHelpers.h"

namespace k7 {

namespace {

int InRangeOf(int value, const SpinRange& range) { return Clamp(value, range.Min, range.Max); }

} // namespace

ConfigState::ConfigState(int row) : row_(row)
{
    // lastSurfacePort_ is the highest port taken by surfaces: 2 surfaces give 2, or 3 when the
    // model has a port after the inputs.
    lastSurfacePort_ = inputSurfaces_ + (Model().SurfacePortAfterInputs ? 1 : 0);
    if (Model().BuiltInMatrix) matrixFlag_ = true;
}

// ---- port rules

void ConfigState::SetInputSurfaces(int value)
{
    value = InRangeOf(value, InputSurfacesRange);
    if (value == inputSurfaces_) return;
    inputSurfaces_ = value;
    surfaceChanged_ = true;
    lastSurfacePort_ = value + (Model().SurfacePortAfterInputs ? 1 : 0);
    // When the surfaces grow onto the GPI port, GPI moves to the first free port. The relays then
    // move when their free port, which follows the GPI cards, reaches them: with 3 surfaces and 2
    // GPI cards, GPI moves to 4 and relays to 6.
    if (banks_[0].Active && lastSurfacePort_ >= banks_[0].Port) SetPort(Bank::Gpi, FreePort(Bank::Gpi));
    if (banks_[1].Active && FreePort(Bank::Relay) >= banks_[1].Port) SetPort(Bank::Relay, FreePort(Bank::Relay));
}

// GPI cards and relay cards sit on surface ports after the surfaces: GPI first, relays after them.
int ConfigState::FreePort(Bank b) const
{
    // Relays start after the GPI cards even when GPI is inactive, since an inactive bank has 0
    // cards.
    return b == Bank::Gpi ? lastSurfacePort_ + 1 : banks_[0].Cards + lastSurfacePort_ + 1;
}

void ConfigState::PushAfter(Bank b)
{
    const PortBank& gpi = banks_[0];
    const PortBank& relay = banks_[1];
    if (b == Bank::Gpi) {
        // After a GPI change, relays that overlap the GPI range move just past it: GPI at 3 with 2
        // cards pushes relays at 4 to 5.
        if (gpi.Active && relay.Active && relay.Port < gpi.Port + gpi.Cards) SetPort(Bank::Relay, gpi.Port + gpi.Cards);
    } else {
        // After a relay change that overlaps GPI, GPI goes back to the first free port. SetPort's
        // own PushAfter then moves the relays past GPI if they still overlap.
        if (gpi.Active && relay.Port - gpi.Cards < gpi.Port) SetPort(Bank::Gpi, lastSurfacePort_ + 1);
    }
}

void ConfigState::SetCards(Bank b, int value)
{
    PortBank& bank = banks_[static_cast<size_t>(b)];
    value = InRangeOf(value, CardsRange);
    if (value == bank.Cards) return;
    bank.Cards = value;
    surfaceChanged_ = true;
    // Cards and port keep each other in step: cards activate a bank and place it at its free port,
    // and zero cards release the port. Active is set before the nested SetPort, so that call does
    // not call back here again.
    if (!bank.Active && value > 0) {
        bank.Active = true;
        if (bank.Port == 0) SetPort(b, FreePort(b));
    } else if (bank.Active && value == 0) {
        bank.Active = false;
        SetPort(b, 0);
    }
    PushAfter(b);
}

void ConfigState::SetPort(Bank b, int value)
{
    PortBank& bank = banks_[static_cast<size_t>(b)];
    value = InRangeOf(value, PortRange);
    if (value == bank.Port) return;
    bank.Port = value;
    surfaceChanged_ = true;
    if (!bank.Active && value > 0) {
        bank.Active = true;
        if (bank.Cards == 0) SetCards(b, 1);
    } else if (bank.Active && value == 0) {
        bank.Active = false;
        SetCards(b, 0);
    }
    PushAfter(b);
}

// ---- Fader Start rules

void ConfigState::SetFaderThreshold(int value)
{
    value = InRangeOf(value, ThresholdRange);
    if (value == threshold_) return;
    threshold_ = value;
    // Threshold must stay at least twice the hysteresis: threshold 6 lowers a hysteresis of 4 to
    // 3, and the hysteresis rule below raises the threshold instead.
    if (hysteresis_ > threshold_ / 2) SetFaderHysteresis(threshold_ / 2);
}

void ConfigState::SetFaderHysteresis(int value)
{
    value = InRangeOf(value, HysteresisRange);
    if (value == hysteresis_) return;
    hysteresis_ = value;
    if (threshold_ < hysteresis_ * 2) SetFaderThreshold(hysteresis_ * 2);
}

// ---- engine rules

void ConfigState::SetSlaveCards(int value)
{
    value = InRangeOf(value, SlaveCardsRange);
    if (value == slaveCards_) return;
    slaveCards_ = value;
    engineChanged_ = true;
    BalanceSlaveCards();
}

void ConfigState::SetMadiCards(int value)
{
    value = InRangeOf(value, MadiCardsRange);
    if (value == madiCards_) return;
    madiCards_ = value;
    engineChanged_ = true;
    // Optical ports 3 and 4 are available only with 2 MADI cards and port 1 enabled; otherwise
    // they are switched off before being disabled.
    const bool upper = madiCards_ == 2 && enables_.OpticalPort[0];
    for (int n = 3; n <= 4; ++n) {
        if (!upper) SetOpticalPort(n, false);
        enables_.OpticalPort[Index(n)] = upper;
    }
}

void ConfigState::SetOpticalPort(int n, bool on)
{
    if (n < 1 || n > 4 || port_[Index(n)] == on) return;
    port_[Index(n)] = on;
    engineChanged_ = true;
    // Connecting a port clears its half connection, and disconnecting clears its Copy to MADI.
    // Copy to MADI is then enabled only on connected ports, and half connection only on
    // unconnected ones.
    if (on)
        SetHalfConnected(n, false);
    else
        SetCopyToMadi(n, false);
    enables_.CopyToMadi[Index(n)] = on;
    enables_.HalfConnected[Index(n)] = !on;
}

void ConfigState::SetCopyToMadi(int n, bool on)
{
    if (n < 1 || n > 4 || copy_[Index(n)] == on) return;
    copy_[Index(n)] = on;
    engineChanged_ = true;
}

void ConfigState::SetHalfConnected(int n, bool on)
{
    if (n < 1 || n > 4 || half_[Index(n)] == on) return;
    half_[Index(n)] = on;
    engineChanged_ = true;
}

void ConfigState::SetOnBoardFx(bool on)
{
    if (on == onBoardFx_) return;
    onBoardFx_ = on;
    engineChanged_ = true;
    // A nonzero stored text survives turning FX back on; only "0" becomes "1".
    if (!on)
        heldFx_ = "0";
    else if (heldFx_ == "0")
        heldFx_ = "1";
    BalanceSlaveCards();
}

void ConfigState::SetProcessingChannels(bool on)
{
    if (on == outputFlag_) return;
    outputFlag_ = on;
    engineChanged_ = true;
    if (on) matrixFlag_ = false;
    BalanceSlaveCards();
}

void ConfigState::SetOpticalId(int value)
{
    value = InRangeOf(value, OpticalIdRange);
    if (value == opticalId_) return;
    opticalId_ = value;
    // The ID lives in the boot script's optical word: a new ID must reach it.
    engineChanged_ = true;
}

void ConfigState::BalanceSlaveCards()
{
    // Needed cards are 2 plus one each for FX, matrix and output. While short, output goes first,
    // then FX on built-in matrix models or matrix on others, and only then is a card added, up to
    // 5. With 3 cards and all three options on, two options are dropped. Fields change directly
    // here, so their own rules do not run.
    const bool fxOffFirst = Model().BuiltInMatrix;
    auto needed = [&] { return 2 + (onBoardFx_ ? 1 : 0) + (matrixFlag_ ? 1 : 0) + (outputFlag_ ? 1 : 0); };
    while (slaveCards_ < needed()) {
        if (outputFlag_) {
            outputFlag_ = false;
        } else if (fxOffFirst && onBoardFx_) {
            onBoardFx_ = false;
            heldFx_ = "0";
        } else if (!fxOffFirst && matrixFlag_) {
            matrixFlag_ = false;
        } else if (slaveCards_ < SlaveCardsRange.Max) {
            ++slaveCards_;
        } else {
            break;
        }
        engineChanged_ = true;
    }
    if (fxOffFirst) matrixFlag_ = true;
}

// ---- sockets file

void ConfigState::SetSocketsFile(std::string_view text)
{
    socketsText_ = std::string(text);
    (rate96_ ? held96_ : held48_) = socketsText_;
}

void ConfigState::ChooseRate(bool r96)
{
    if (r96 && !enables_.Rate96) return;
    // Two-file models switch the field to the held name for the new rate. Other models move the
    // current text to the new rate's name and clear the other name.
    if (TwoSocketFiles()) {
        rate96_ = r96;
        SetSocketsFile(r96 ? held96_ : held48_);
        return;
    }
    rate96_ = r96;
    (r96 ? held96_ : held48_) = socketsText_;
    (r96 ? held48_ : held96_).clear();
}

// ---- after loading

void ConfigState::FinishLoading(bool surfaceChanged)
{
    if (Model().BuiltInMatrix) enables_.ProcessingChannels = false;
    if (!OneSocketFile()) {
        enables_.ProcessingChannels = false;
        if (!Model().OpticalPorts) {
            enables_.Connect = false;
            enables_.OpticalPort = {false, false, false, false};
        }
        enables_.OverviewConnected = !TwoSocketFiles();
    }
    enables_.Rate96 = !OneSocketFile();
    // Loading went through the setters, which raised the engine flag, so it is cleared here. The
    // surface flag comes from the caller.
    engineChanged_ = false;
    surfaceChanged_ = surfaceChanged;
    // The role as loaded is what RoleGroupMoved compares against.
    loadedRole_ = role_;
}

bool ConfigState::RoleGroupMoved() const
{
    auto remoteGroup = [](int r) { return r == 3 || r == 8 || r == 9 || r == 10; };
    return remoteGroup(role_) != remoteGroup(loadedRole_);
}

} // namespace k7
