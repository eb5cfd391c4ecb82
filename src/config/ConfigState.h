// The state of the configuration window: every field, what is enabled, and the values the
// window holds beyond its fields. The rules that keep fields consistent run here, so the
// window only shows this state and hands user edits to it.
//
// Fields without rules are plain members. Fields with rules are set through their setters,
// which clamp to the field's range and, like a spin field or check box that fires its change
// event, run the field's rule only when the value actually changes; a value set by a rule runs
// that field's rule too. Loading goes through the same setters.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/ConsoleModels.h"

namespace k7 {

class IniFile;
struct ScriptText;
struct BootScriptChanges;

// Field ranges.
struct SpinRange {
    int Min, Max, Step;
};
inline constexpr SpinRange SlaveCardsRange{2, 5, 1};
inline constexpr SpinRange MadiCardsRange{1, 2, 1};
inline constexpr SpinRange InputSurfacesRange{1, 6, 1};
inline constexpr SpinRange CardsRange{0, 2, 1};
inline constexpr SpinRange PortRange{0, 15, 1};
inline constexpr SpinRange ThresholdRange{1, 32, 1};
inline constexpr SpinRange HysteresisRange{0, 16, 1};
inline constexpr SpinRange TracksRange{8, 96, 8};
inline constexpr SpinRange OverviewWidthRange{640, 1600, 32};
inline constexpr SpinRange OverviewHeightRange{480, 1200, 32};
inline constexpr SpinRange OpticalIdRange{20, 23, 1};
inline constexpr int SystemAccessMaxLength = 15;

inline constexpr int RoleCount = 11;
inline constexpr int RoleNotSet = 255;
inline constexpr int StandaloneRole = 7;
inline constexpr uint32_t FohGroupMask = 0x20F; // roles 0, 1, 2, 3, 9
inline constexpr uint32_t MonGroupMask = 0x570; // roles 4, 5, 6, 8, 10

// Which fields are enabled; the rest always are.
struct FieldEnables {
    bool MadiCards = true;
    bool ProcessingChannels = true;
    bool Connect = true;
    bool OverviewConnected = true;
    bool Rate96 = true;
    std::array<bool, 4> OpticalPort{true, true, false, false};
    std::array<bool, 4> CopyToMadi{false, false, false, false};
    std::array<bool, 4> HalfConnected{true, true, true, true};
};

class ConfigState {
public:
    explicit ConfigState(int row = 5);

    int Row() const { return row_; }

    // ---- fields without rules
    bool AudioEngine = false;
    bool Timecode = false;
    bool DeruRurodud = false;
    std::string GpiScript;
    int TracksToArm = 48;
    bool OverviewConnected = false;
    int OverviewWidth = 1024;
    int OverviewHeight = 768;
    std::string OrderLcrs = "L C R S";
    std::string Order51 = "L C R SL SR B";
    std::string Order71 = "L LC C RC R SL SR B";
    bool Connect = false;
    std::string IpAddress;
    std::string SystemAccess;

    // ---- fields with rules
    int SlaveCards() const { return slaveCards_; }
    int MadiCards() const { return madiCards_; }
    int InputSurfaces() const { return inputSurfaces_; }
    int GpiCards() const { return banks_[0].Cards; }
    int GpiPort() const { return banks_[0].Port; }
    int RelayCards() const { return banks_[1].Cards; }
    int RelayPort() const { return banks_[1].Port; }
    int FaderThreshold() const { return threshold_; }
    int FaderHysteresis() const { return hysteresis_; }
    bool OnBoardFx() const { return onBoardFx_; }
    bool ProcessingChannels() const { return outputFlag_; }
    bool OpticalPort(int n) const { return port_[Index(n)]; } // n = 1 .. 4
    bool CopyToMadi(int n) const { return copy_[Index(n)]; }
    bool HalfConnected(int n) const { return half_[Index(n)]; }
    int OpticalId() const { return opticalId_; }
    const std::string& SocketsFile() const { return socketsText_; }
    bool Rate96() const { return rate96_; }
    const FieldEnables& Enables() const { return enables_; }

    // Port rules (raise surface changed).
    void SetInputSurfaces(int value);
    void SetGpiCards(int value) { SetCards(Bank::Gpi, value); }
    void SetGpiPort(int value) { SetPort(Bank::Gpi, value); }
    void SetRelayCards(int value) { SetCards(Bank::Relay, value); }
    void SetRelayPort(int value) { SetPort(Bank::Relay, value); }
    // Fader Start rules.
    void SetFaderThreshold(int value);
    void SetFaderHysteresis(int value);
    // Engine rules (raise engine changed).
    void SetSlaveCards(int value);
    void SetMadiCards(int value);
    void SetOpticalPort(int n, bool on);
    void SetCopyToMadi(int n, bool on);
    void SetHalfConnected(int n, bool on);
    void SetOnBoardFx(bool on);
    void SetProcessingChannels(bool on);
    void SetOpticalId(int value);
    // Sockets file: the field's text is held as the name for the selected rate.
    void SetSocketsFile(std::string_view text);
    void ChooseRate(bool rate96);

    // ---- held state
    const std::string& Held48() const { return held48_; }
    const std::string& Held96() const { return held96_; }
    const std::string& HeldFx() const { return heldFx_; }
    bool MatrixFlag() const { return matrixFlag_; }
    bool OutputFlag() const { return outputFlag_; }
    bool NetMaster() const { return netMaster_; }
    int LastSurfacePort() const { return lastSurfacePort_; }
    bool GpiActive() const { return banks_[0].Active; }
    bool RelayActive() const { return banks_[1].Active; }
    bool MadiPresent() const { return madiPresent_; }
    bool EngineChanged() const { return engineChanged_; }
    bool SurfaceChanged() const { return surfaceChanged_; }
    // The role changed between the remote-control group {3, 8, 9, 10} and the others since loading.
    bool RoleGroupMoved() const;

    // ---- console roles
    uint32_t ConsolesUsed() const { return consolesUsed_; }
    int ConsoleRole() const { return role_; }
    int LoadedRole() const { return loadedRole_; }
    bool PresentDown(int r) const;
    bool PresentEnabled(int r) const;
    bool ThisOneEnabled(int r) const { return PresentDown(r); }
    // The "this one?" button follows its present button: up while the role is not in the rig.
    bool ThisOneDown(int r) const { return r == role_ && PresentDown(r); }
    bool CaptionMaroon(int r) const { return r == captionRole_; }
    bool ShowRolesAtStart() const;
    void OpenRolesPanel();
    void TogglePresent(int r, bool down);
    void PressThisOne(int r);
    void ApplyRole(int r);

    // ---- files (the rules of the configuration file, the boot script and the surface file)
    // Reads the boot script's MADI cards and optical word into the fields.
    void ReadBootScript(const ScriptText& script);
    // Reads the configuration section into the fields; returns nInputChannels as read.
    long long ReadConfiguration(const IniFile& ini, std::string_view section);
    void WriteConfiguration(IniFile& ini, std::string_view section) const;
    void WriteSurfaceKeys(IniFile& ini) const;
    uint32_t EnabledMask() const;
    BootScriptChanges BootChanges() const;
    uint32_t OpticalWord() const;
    // After loading: the enable rules, and the change flags as loading leaves them.
    void FinishLoading(bool surfaceChanged);
    // Restore reads the configuration file before the boot script; a role that is not stored is
    // then found from this optical ID (the boot script's, as it was read at start).
    void UseOpticalIdForRole(int id) { bootOpticalId_ = id; }
    int BootOpticalId() const { return bootOpticalId_; }

private:
    static size_t Index(int n) { return static_cast<size_t>(n < 1 ? 0 : n > 4 ? 3 : n - 1); }
    const ConsoleModel& Model() const { return ModelTraits(row_); }
    bool TwoSocketFiles() const { return Model().SocketFiles == 2; }
    bool OneSocketFile() const { return Model().SocketFiles == 1; }
    enum class Bank {
        Gpi = 0,
        Relay = 1
    };
    struct PortBank {
        int Cards = 0;
        int Port = 0;
        bool Active = false; // the port is in use (not 0)
    };
    void SetCards(Bank b, int value);
    void SetPort(Bank b, int value);
    int FreePort(Bank b) const;
    void PushAfter(Bank b);
    void BalanceSlaveCards();
    void ApplyConnectRule();

    int row_;
    int slaveCards_ = 5;
    int madiCards_ = 1;
    int inputSurfaces_ = 2;
    std::array<PortBank, 2> banks_{}; // GPI, relays
    int threshold_ = 8, hysteresis_ = 2;
    bool onBoardFx_ = false;
    std::array<bool, 4> port_{}, copy_{}, half_{};
    int opticalId_ = 20;
    std::string socketsText_ = "Default.skt";
    bool rate96_ = false;
    FieldEnables enables_;

    std::string held48_ = "Default.skt";
    std::string held96_;
    std::string heldFx_ = "0";
    bool matrixFlag_ = false, outputFlag_ = false;
    bool netMaster_ = true;
    int lastSurfacePort_;
    bool madiPresent_ = true;
    bool engineChanged_ = false, surfaceChanged_ = false;
    int bootOpticalId_ = 0; // the optical ID as the boot script spells it, before the field's range

    uint32_t consolesUsed_ = 1;
    int role_ = RoleNotSet;
    int loadedRole_ = RoleNotSet;
    int captionRole_ = RoleNotSet;
};

} // namespace k7
