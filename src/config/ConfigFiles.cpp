// How the window's fields are read from and written to the installation's files: the model's
// configuration file, the boot script and Surface.ini.
#include <algorithm>

#include "config/BootScript.h"
#include "config/ConfigState.h"
#include "util/IniFile.h"
#include "util/IntHelpers.h"

namespace k7 {

namespace {

// Narrows a configuration value to int by clamping to the int32 range instead of wrapping. For
// example, 5000000000 becomes 2147483647, and the setter it goes to then clamps it again to its
// own field range.
int ToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

} // namespace

// ---- boot script

void ConfigState::ReadBootScript(const ScriptText& script)
{
    // A count of 0 means the script loads no MADI cards. The field is then disabled and keeps its
    // value, and BootChanges later sends 0 so the script's MADI entries stay as they are.
    const int madi = k7::ReadMadiCards(script);
    madiPresent_ = madi != 0;
    enables_.MadiCards = madiPresent_;
    if (madiPresent_) SetMadiCards(madi);

    // Ports are set before Copy to MADI because turning a port off clears its Copy to MADI flag.
    // Setting them in the other order could lose a bit read from the word.
    const OpticalSettings optical = DecodeOpticalWord(k7::ReadBootWord(script, OpticalAddress));
    for (int n = 1; n <= 4; ++n) SetOpticalPort(n, optical.Connected[Index(n)]);
    for (int n = 1; n <= 4; ++n) SetCopyToMadi(n, optical.CopyToMadi[Index(n)]);
    // bootOpticalId_ keeps the ID exactly as decoded, before SetOpticalId clamps it to 20 .. 23.
    // ReadConfiguration uses this raw value to derive a role that is not stored.
    bootOpticalId_ = optical.Id;
    SetOpticalId(optical.Id);
}

// Rebuilds the word from the current port, Copy to MADI and ID fields, so each edit made since
// loading reaches the boot script.
uint32_t ConfigState::OpticalWord() const
{
    OpticalSettings optical;
    optical.Connected = port_;
    optical.CopyToMadi = copy_;
    optical.Id = opticalId_;
    return EncodeOpticalWord(optical);
}

BootScriptChanges ConfigState::BootChanges() const
{
    BootScriptChanges c;
    // 0 tells ApplyBootChanges to leave the MADI entries and word alone when the script had no
    // MADI cards.
    c.MadiCards = madiPresent_ ? madiCards_ : 0;
    c.OpticalWord = OpticalWord();
    c.SlaveCards = slaveCards_;
    c.OnBoardFx = onBoardFx_;
    // The script only needs to know whether either slave option is on, not which one.
    c.MatrixOrOutput = matrixFlag_ || outputFlag_;
    return c;
}

// ---- configuration file

long long ConfigState::ReadConfiguration(const IniFile& ini, std::string_view section)
{
    auto readInt = [&](std::string_view key, long long def) { return ini.ReadInteger(section, key, def); };
    auto readText = [&](std::string_view key, std::string_view def) { return ini.ReadString(section, key, def); };

    // Only the low 16 bits are kept, matching what WriteConfiguration stores.
    consolesUsed_ = static_cast<uint32_t>(readInt("ConsolesUsed", 1)) & 0xFFFF;
    const long long noHardware = readInt("NoHardwareConsole", 0);
    // The stored key is the inverse of the field: 0, or a missing key, turns DeruRurodud on.
    DeruRurodud = noHardware == 0;
    const long long sharcDma = readInt("SHARCDMA", 5);
    AudioEngine = sharcDma != 0;
    Timecode = readInt("TimecodeIRQ", 11) != 0;
    // Kept raw for the slave card count below. It is also returned to the caller, which treats 0
    // as a Surface.ini that must be written.
    const long long inputChannels = readInt("nInputChannels", 0);
    SetInputSurfaces(ToInt(readInt("nInputSurfaces", Model().DefaultInputSurfaces)));

    SetGpiPort(ToInt(readInt("GPIport", 0)));
    // nGPIs counts inputs at 16 per card, so 32 gives 2 cards and 20 gives 1. Port 0 forces 0
    // cards, and a result of 0 cards releases the port again through SetCards.
    SetGpiCards(GpiPort() != 0 ? ToInt(readInt("nGPIs", 16) / 16) : 0);
    SetRelayPort(ToInt(readInt("RelayPort", 0)));
    SetRelayCards(RelayPort() != 0 ? ToInt(readInt("nRelays", 16) / 16) : 0);
    // Active is derived again from the port once both banks are set, since setting one bank can
    // move the other through PushAfter.
    for (PortBank& bank : banks_) bank.Active = bank.Port != 0;

    // Stored as up and down levels: the threshold is their midpoint and the hysteresis half their
    // gap. Up 8 and down 4 give threshold 6 and hysteresis 2, and writing gives back 6 + 2 and 6 −
    // 2.
    const long long up = ToInt(readInt("FaderRelayUp", 8)), down = ToInt(readInt("FaderRelayDown", 4));
    SetFaderThreshold(ToInt((up + down) / 2));
    SetFaderHysteresis(ToInt((up - down) / 2));

    // Older versions of this utility wrote the name the console reads, TrackArmMax, but read
    // TracArmMax; the written name comes first so that a stored value is not lost.
    const long long tracks =
        ini.KeyExists(section, "TrackArmMax") ? readInt("TrackArmMax", 48) : readInt("TracArmMax", 48);
    TracksToArm = Clamp(ToInt(tracks), TracksRange.Min, TracksRange.Max);
    OverviewConnected = readInt("OverviewScreen", 0) != 0;
    OverviewWidth = Clamp(ToInt(readInt("OverviewWidth", 1024)), OverviewWidthRange.Min, OverviewWidthRange.Max);
    OverviewHeight = Clamp(ToInt(readInt("OverviewHeight", 768)), OverviewHeightRange.Min, OverviewHeightRange.Max);

    // The text is kept in heldFx_ so a stored value other than "0" or "1" is written back
    // unchanged. Any text other than "0" turns on-board FX on.
    heldFx_ = readText("FXenabled", "0");
    SetOnBoardFx(heldFx_ != "0");
    long long matrixSlave = 0, outputSlave = 0;
    // Models without slave options take the matrix flag from the model and never have an output
    // slave. The raw MatrixSlave and OutputSlave values are also used for the slave card count
    // below.
    if (Model().SlaveOptions) {
        matrixSlave = readInt("MatrixSlave", 0);
        outputSlave = readInt("OutputSlave", 0);
        matrixFlag_ = matrixSlave != 0;
        outputFlag_ = outputSlave != 0;
    } else {
        matrixFlag_ = Model().BuiltInMatrix;
        outputFlag_ = false;
    }

    GpiScript = readText("GPIscript", "");
    held48_ = readText("SocketFile48", "");
    held96_ = readText("SocketFile96", "");
    // Two-file models always hold both names, falling back to defaults, and start at 48 kHz.
    // One-file models use only SocketFile48. Other models take the rate from whichever name is
    // stored, and the 48 kHz name wins when both are. With neither, Default.skt becomes the 48 kHz
    // name through SetSocketsFile.
    if (TwoSocketFiles()) {
        if (held48_.empty()) held48_ = "48khz.skt";
        if (held96_.empty()) held96_ = "96khz.skt";
        rate96_ = false;
        socketsText_ = held48_;
    } else if (OneSocketFile()) {
        if (held48_.empty()) held48_ = "Default.skt";
        held96_.clear();
        rate96_ = false;
        socketsText_ = held48_;
    } else if (!held48_.empty()) {
        rate96_ = false;
        socketsText_ = held48_;
    } else if (!held96_.empty()) {
        rate96_ = true;
        socketsText_ = held96_;
    } else {
        rate96_ = false;
        SetSocketsFile("Default.skt");
    }

    OrderLcrs = readText("LCRS order", "L C R S");
    Order51 = readText("5.1 order", "L C R SL SR B");
    Order71 = readText("7.1 order", "L LC C RC R SL SR B");
    // Only the value 1 makes this console the net master; a missing key counts as 1.
    netMaster_ = readInt("NetMaster", 1) == 1;
    const long long role = readInt("ConsoleRole", RoleNotSet);
    // A stored role outside 0 .. RoleCount − 1 counts as not set.
    role_ = role >= 0 && role < RoleCount ? static_cast<int>(role) : RoleNotSet;
    const long long remotePort = readInt("RemotePort", 0);
    Connect = remotePort != 0;
    const long long halfMadi = readInt("HalfMADI", 0);
    // Bit n − 1 holds port n, so 5 (binary 101) half-connects ports 1 and 3.
    for (int n = 1; n <= 4; ++n) SetHalfConnected(n, (halfMadi >> (n - 1)) & 1);
    SystemAccess = readText("SystemAccess", "");

    // Slave cards from the input channel count, or from the model and its options.
    const int defaultChannels = Model().DefaultInputChannels;
    // With a stored channel count, the cards are channels / 32, so 96 gives 3. Without one, the
    // model's default count is used, plus one card for on-board FX below 160 channels and one each
    // for the matrix and output slaves while the total is under 5.
    const long long d = inputChannels != 0 ? inputChannels : defaultChannels;
    long long n = d / 32;
    if (inputChannels == 0) {
        if (d < 160 && heldFx_ != "0") ++n;
        if (Model().SlaveOptions) {
            if (matrixSlave != 0 && n < 5) ++n;
            if (outputSlave != 0 && n < 5) ++n;
        }
    }
    SetSlaveCards(ToInt(n));
    // Called again because SetSlaveCards skips its rule when the count is unchanged, while the FX
    // and slave flags read above may still need room.
    BalanceSlaveCards();

    // With no stored role, the role comes from the boot script's optical ID. With the engine on,
    // IDs 20, 21, 22 and 23 give roles 0, 1, 4 and 5. Otherwise the model's own role is used, or
    // StandaloneRole without hardware, or 3 for IDs 20/21 and 8 for IDs 22/23. A standalone role
    // with a remote port then becomes 2 or 6 by the same ID pairs.
    if (role_ == RoleNotSet) {
        const int id = bootOpticalId_;
        if (sharcDma != 0) {
            role_ = id == 20 ? 0 : id == 21 ? 1 : id == 22 ? 4 : id == 23 ? 5 : RoleNotSet;
        } else if (Model().RoleWithoutEngine != RoleNotSet) {
            role_ = Model().RoleWithoutEngine;
        } else if (noHardware != 0) {
            role_ = StandaloneRole;
        } else {
            role_ = id == 20 || id == 21 ? 3 : id == 22 || id == 23 ? 8 : RoleNotSet;
        }
        if (role_ == StandaloneRole && remotePort != 0) {
            if (id == 20 || id == 21)
                role_ = 2;
            else if (id == 22 || id == 23)
                role_ = 6;
        }
    }
    return inputChannels;
}

void ConfigState::WriteConfiguration(IniFile& ini, std::string_view section) const
{
    auto writeInt = [&](std::string_view key, long long v) { ini.WriteInteger(section, key, v); };
    auto writeText = [&](std::string_view key, std::string_view v) { ini.WriteString(section, key, v); };

    writeInt("ConsolesUsed", consolesUsed_ & 0xFFFF);
    // KeyboardCommands is written only when DeruRurodud is on, and is otherwise left as the file
    // has it.
    writeInt("NoHardwareConsole", DeruRurodud ? 0 : 1);
    if (!DeruRurodud) writeInt("KeyboardCommands", 1);
    writeInt("SHARCDMA", AudioEngine ? 5 : 0);
    writeInt("SHARCIRQ", AudioEngine ? 10 : 0);
    writeInt("TimecodeIRQ", Timecode ? 11 : 0);
    // The channel count is derived from the cards, so 4 cards write 128.
    writeInt("nInputChannels", slaveCards_ * 32);
    writeInt("nInputSurfaces", inputSurfaces_);
    writeInt("GPIport", GpiPort());
    writeInt("nGPIs", GpiCards() * 16);
    writeInt("RelayPort", RelayPort());
    writeInt("nRelays", RelayCards() * 16);
    writeInt("FaderRelayUp", threshold_ + hysteresis_);
    writeInt("FaderRelayDown", threshold_ - hysteresis_);
    writeInt("TrackArmMax", TracksToArm);
    // A nonzero value is the port after the surfaces: 2 surfaces give 3, or 4 on two-file models.
    writeInt("OverviewScreen", OverviewConnected ? inputSurfaces_ + (TwoSocketFiles() ? 2 : 1) : 0);
    writeInt("OverviewWidth", OverviewWidth);
    writeInt("OverviewHeight", OverviewHeight);
    writeText("FXenabled", heldFx_);

    // t is the slave card count without the FX card, or 0 when under 2. With 5 cards and FX,
    // matrix and output all on, t is 4, so MatrixSlave is 4, and t2 is 3, so OutputSlave is 3.
    int t = slaveCards_ - (onBoardFx_ ? 1 : 0);
    if (t < 2) t = 0;
    const int t2 = t - (matrixFlag_ ? 1 : 0);
    writeInt("MatrixSlave", matrixFlag_ ? t : 0);
    writeInt("OutputSlave", outputFlag_ && t2 > 1 ? t2 : 0);

    writeText("GPIscript", GpiScript);
    // One-file models store the field's text; the others store both held names.
    if (OneSocketFile()) {
        writeText("SocketFile48", socketsText_);
    } else {
        writeText("SocketFile48", held48_);
        writeText("SocketFile96", held96_);
    }
    writeText("LCRS order", OrderLcrs);
    writeText("5.1 order", Order51);
    writeText("7.1 order", Order71);
    writeInt("NetMaster", netMaster_ ? 1 : 0);
    writeInt("ConsoleRole", role_);
    writeInt("RemotePort", Connect ? 2026 : 0);
    // Bit n − 1 stands for port n. A Copy to MADI bit is written only for a port that is also
    // connected.
    int rackTally = 0, copyToMadiBits = 0, halfMadi = 0;
    for (int n = 1; n <= 4; ++n) {
        const int bit = 1 << (n - 1);
        if (port_[Index(n)]) rackTally |= bit;
        if (port_[Index(n)] && copy_[Index(n)]) copyToMadiBits |= bit;
        if (half_[Index(n)]) halfMadi |= bit;
    }
    writeInt("RackTally", rackTally);
    writeInt("CopyToMADI", copyToMadiBits);
    writeInt("HalfMADI", halfMadi);
    writeText("SystemAccess", SystemAccess);
}

// ---- surface file

uint32_t ConfigState::EnabledMask() const
{
    // Bit p of the mask enables surface port p. Some models, and roles 3, 8, 9 and 10, get port 0
    // only. Otherwise ports 0 .. inputSurfaces are set (2 surfaces give binary 111), the following
    // port is added when the model has one, and each bank's card ports below 16 are added.
    if (Model().FirstSurfacePortOnly || role_ == 3 || role_ == 8 || role_ == 9 || role_ == 10) return 1;
    uint32_t mask = (1u << (inputSurfaces_ + 1)) - 1;
    if (Model().SurfacePortAfterInputs) mask |= 1u << (inputSurfaces_ + 1);
    auto addPorts = [&](int port, int cards) {
        if (port == 0) return;
        for (int p = port; p < port + cards && p < 16; ++p) mask |= 1u << p;
    };
    for (const PortBank& bank : banks_) addPorts(bank.Port, bank.Cards);
    return mask & 0xFFFF;
}

void ConfigState::WriteSurfaceKeys(IniFile& ini) const
{
    static constexpr std::string_view Section = "DeruRurodud";
    ini.WriteInteger(Section, "TopMasterTouchScreen", Model().TopMasterTouchScreen);
    if (Model().BaudRate38400) ini.WriteString(Section, "BaudRate", "38400");
    ini.WriteInteger(Section, "EnabledMask", EnabledMask());
}

} // namespace k7
