// What OrvantoConfig needs of the machine it runs on, behind small interfaces so that the
// utility's sequences run in tests without starting programs or opening windows.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k7 {

class ConfigPlatform {
public:
    virtual ~ConfigPlatform() = default;
    // Starts a program detached, with the given working folder. False when it could not start.
    virtual bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const std::filesystem::path& workingFolder) = 0;
    // Opens a text file in the desktop's text editor.
    virtual bool OpenInTextEditor(const std::filesystem::path& file) = 0;
    // Opens the system's network settings; false when no settings tool is installed.
    virtual bool OpenNetworkSettings() = 0;
    virtual void Pause(int milliseconds) = 0;
    // The machine's own IPv4 address, or none when it cannot be found.
    virtual std::optional<std::array<uint8_t, 4>> LocalAddress() = 0;
};

// The surface server ("DeruRurodud Server") that serves the console's surfaces from the
// program folder; it must be closed while Surface.ini is rewritten.
class SurfaceServer {
public:
    virtual ~SurfaceServer() = default;
    virtual bool IsRunning() = 0;
    virtual void AskToClose() = 0;
    // Waits at most that long for it to close; whether it closed.
    virtual bool WaitUntilClosed(int milliseconds) = 0;
};

// Messages and questions for the user.
class ConfigUser {
public:
    virtual ~ConfigUser() = default;
    virtual void ShowMessage(std::string_view text) = 0;
    virtual void ShowError(std::string_view text) = 0;
    virtual bool AskYesNo(std::string_view text) = 0;
};

} // namespace k7
