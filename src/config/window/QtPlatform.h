// The configuration utility's platform layer on a Linux desktop: programs start detached,
// text files open in the desktop's editor, network settings in the system's settings tool,
// messages in message boxes, and the surface server is found among the running processes.
#pragma once
#include <QWidget>
#include <filesystem>

#include "config/Platform.h"

namespace k7 {

class QtConfigPlatform : public ConfigPlatform {
public:
    bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingFolder) override;
    bool OpenInTextEditor(const std::filesystem::path& file) override;
    bool OpenNetworkSettings() override;
    std::string NetworkSettingsHelp() const override;
    void Pause(int milliseconds) override;
    std::optional<std::array<uint8_t, 4>> LocalAddress() override;
};

// The surface server is the process running the program folder's "Surfaces.exe" (directly or
// through a loader that names it on its command line). It is asked to close with SIGTERM.
class ProcessSurfaceServer : public SurfaceServer {
public:
    explicit ProcessSurfaceServer(std::filesystem::path folder) : folder_(std::move(folder)) {}
    bool IsRunning() override;
    void AskToClose() override;
    bool WaitUntilClosed(int milliseconds) override;

private:
    std::vector<int> FindServers() const;
    std::filesystem::path folder_;
};

class MessageBoxUser : public ConfigUser {
public:
    void SetParent(QWidget* parent) { parent_ = parent; }
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;
    void ShowWarning(std::string_view text) override;
    bool AskYesNo(std::string_view text) override;

private:
    QWidget* parent_ = nullptr;
};

// Message texts keep the console's "\r\n" line breaks; boxes show them as plain new lines.
QString MessageText(std::string_view text);

} // namespace k7
