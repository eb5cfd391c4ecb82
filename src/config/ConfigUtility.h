// The sequences of OrvantoConfig without its window: start, Restore, OK, Cancel, the Edit
// buttons, the file dialogs' results and the network Change button. The window hands every
// command to this object and then shows its state.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "config/BootScript.h"
#include "config/ConfigState.h"
#include "config/ConsoleModels.h"
#include "config/Platform.h"
#include "util/UserText.h"

namespace k7 {

inline constexpr std::string_view ShortNameWarning =
    K7_TEXT_NOOP("OrvantoConfig", "Filenames longer that 8 characters are not valid\r\nin the current version of "
                                  "console software.\r\nPlease rename the file or choose another one.");
inline constexpr std::string_view NetworkChangeMessage =
    K7_TEXT_NOOP("OrvantoConfig", "On the next panel, click on the TCP/IP entry,\r\nthen on Properties. Select the "
                                  "IP Address tab\r\nthen change the last number of the IP Address.");
inline constexpr std::string_view SurfaceServerProgram = "Surfaces.exe";
// How long OK waits for the surface server to close before it goes on without it.
inline constexpr int SurfaceServerCloseTimeoutMs = 10000;
inline constexpr int SurfaceServerSettleMs = 2000;

// Whether a file name is too long for the console software: no "." and more than 8
// characters, or a "." after the 9th character.
bool NeedsShortNameWarning(std::string_view name);
// The address as the window shows it: dotted decimal, or "not available" for 0.0.0.0 and
// addresses whose bytes add up to 128 (the loopback address).
std::string AddressText(const std::array<uint8_t, 4>& address);

class ConfigUtility {
public:
    ConfigUtility(ConsoleInstallation installation, std::string exitProgram, ConfigPlatform& platform,
                  SurfaceServer& surfaceServer, ConfigUser& user);

    // Reads the boot script and the configuration file into the state. A file that cannot be
    // read is reported and gives false: the utility then ends without writing anything, after
    // starting the exit program as Cancel does.
    bool Start();
    // Reads the configuration file and then the boot script again; on a read error the state
    // stays as it was.
    void Restore();
    // Writes the configuration file, the boot script when engine or optical settings changed and
    // the surface file when needed, then starts the exit program. A file error is reported and
    // leaves the utility open (false).
    bool Ok();
    // Starts the exit program.
    void Cancel();

    void EditGpiScript();
    void EditSocketsFile();
    // The result of a file dialog: the chosen path, or none when it was cancelled.
    void GpiScriptChosen(const std::optional<std::string>& path);
    void SocketsFileChosen(const std::optional<std::string>& path);
    void ChangeNetwork();

    ConfigState& State() { return state_; }
    const ConfigState& State() const { return state_; }
    const ConsoleInstallation& Installation() const { return installation_; }
    const std::string& ExitProgram() const { return exitProgram_; }
    bool BootRewriteRequested() const { return appendBoot_; }
    bool Finished() const { return finished_; }

private:
    void LoadConfiguration(ConfigState& state, long long& inputChannels) const;
    void LoadBootScript(ConfigState& state) const;
    void WriteSurfaceFile();
    void OpenInEditor(const std::string& name);
    void CheckName(const std::string& name);
    void Finish();

    ConsoleInstallation installation_;
    std::string exitProgram_;
    ConfigPlatform& platform_;
    SurfaceServer& surfaceServer_;
    ConfigUser& user_;
    ConfigState state_;
    bool appendBoot_ = false;
    bool finished_ = false;
};

} // namespace k7
