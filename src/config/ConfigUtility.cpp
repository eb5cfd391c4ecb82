/*
 * Runs the utility's session around a ConfigState. Start reads the boot script and then the
 * configuration file into a fresh state, and replaces the current state only when both reads
 * succeed; Restore reads them in the other order and carries over the optical ID read at start. Ok
 * writes the configuration file, then the boot script when engine fields changed, then Surface.ini
 * when surface fields or the role group changed. Finish then starts the console program named at
 * start. Helper methods open named files from the program folder in a text editor.
 */
#include "config/ConfigUtility.h"

#include "util/FileIO.h"
#include "util/IniFile.h"
#include "util/UserText.h"

namespace k7 {

namespace fs = std::filesystem;

namespace {

// The name part of a path written with either kind of separator (configuration files come
// from Windows consoles).
std::string NamePart(std::string_view path)
{
    const size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool IsPlainName(std::string_view name)
{
    // A name that passes names an entry directly inside the folder it is joined to.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

fs::path InFolder(const fs::path& folder, const std::string& name)
{
    // A file already in the folder under another letter case is used; otherwise the exact name is.
    auto found = FindFileIgnoringCase(folder / name);
    return found ? *found : folder / name;
}

bool Exists(const fs::path& p)
{
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    std::error_code ec;
    return fs::exists(p, ec);
}

} // namespace

bool NeedsShortNameWarning(std::string_view name)
{
    const size_t dot = name.find('.');
    // Warns when the part before the first dot is longer than 8 characters: "Default.skt" passes,
    // while "LongerName.skt" and a 9-character name without a dot warn.
    return dot == std::string_view::npos ? name.size() > 8 : dot >= 9;
}

std::string AddressText(const std::array<uint8_t, 4>& a)
{
    const int sum = a[0] + a[1] + a[2] + a[3];
    if (sum == 0 || sum == 128) return UserText("OrvantoConfig", "not available");
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

ConfigUtility::ConfigUtility(ConsoleInstallation installation, std::string exitProgram, ConfigPlatform& platform,
                             SurfaceServer& surfaceServer, ConfigUser& user)
    : installation_(std::move(installation)), exitProgram_(std::move(exitProgram)), platform_(platform),
      surfaceServer_(surfaceServer), user_(user), state_(installation_.Row)
{}

void ConfigUtility::LoadConfiguration(ConfigState& state, long long& inputChannels) const
{
    IniFile ini;
    ini.Load(installation_.ConfigPath);
    inputChannels = state.ReadConfiguration(ini, installation_.Section);
}

void ConfigUtility::LoadBootScript(ConfigState& state) const
{
    state.ReadBootScript(BootScript(installation_.BootPath, installation_.AlternativeAnchor).Load());
}

bool ConfigUtility::Start()
{
    // Loading into a separate state leaves state_ as it was if a read throws.
    ConfigState loaded(installation_.Row);
    if (auto address = platform_.LocalAddress()) loaded.IpAddress = AddressText(*address);
    try {
        // The boot script comes first so ReadConfiguration can derive a missing role from the
        // script's optical ID.
        LoadBootScript(loaded);
        long long inputChannels = 0;
        LoadConfiguration(loaded, inputChannels);
        // Surface.ini must be written on OK when no channel count was stored or the file is
        // missing.
        loaded.FinishLoading(inputChannels == 0 || !Exists(installation_.SurfacePath));
    } catch (const FileError& e) {
        user_.ShowError(e.what());
        // The console program that started the utility is started again, as Cancel does.
        Finish();
        return false;
    }
    loaded.OpenRolesPanel();
    state_ = std::move(loaded);
    return true;
}

void ConfigUtility::Restore()
{
    ConfigState loaded(installation_.Row);
    loaded.IpAddress = state_.IpAddress;
    loaded.UseOpticalIdForRole(state_.BootOpticalId());
    try {
        long long inputChannels = 0;
        LoadConfiguration(loaded, inputChannels);
        LoadBootScript(loaded);
        loaded.FinishLoading(inputChannels == 0 || !Exists(installation_.SurfacePath));
    } catch (const FileError& e) {
        user_.ShowError(e.what());
        return;
    }
    loaded.OpenRolesPanel();
    state_ = std::move(loaded);
}

bool ConfigUtility::Ok()
{
    if (finished_) return true;
    try {
        IniFile ini;
        ini.Load(installation_.ConfigPath);
        state_.WriteConfiguration(ini, installation_.Section);
        ini.Save(installation_.ConfigPath);

        if (state_.EngineChanged()) {
            // Set before the write, so Finish passes "B" to the console program.
            appendBoot_ = true;
            const BootScript boot(installation_.BootPath, installation_.AlternativeAnchor);
            if (!boot.ApplyChanges(state_.BootChanges()))
                user_.ShowMessage(UserText("OrvantoConfig",
                                           "The optical settings could not be stored: the boot script has no "
                                           "line for address 00001600."));
        }
        // A role group change alters EnabledMask, which allows only port 0 for roles 3, 8, 9 and
        // 10.
        if (state_.SurfaceChanged() || state_.RoleGroupMoved()) WriteSurfaceFile();
    } catch (const FileError& e) {
        user_.ShowError(e.what());
        // On a failed write Finish does not run, so the utility stays open.
        return false;
    }
    Finish();
    return true;
}

void ConfigUtility::Cancel()
{
    if (!finished_) Finish();
}

void ConfigUtility::WriteSurfaceFile()
{
    // The server is restarted only if it was running and closed in time. If it did not close, it
    // keeps running with the old settings.
    const bool wasRunning = surfaceServer_.IsRunning();
    bool closed = true;
    if (wasRunning) {
        surfaceServer_.AskToClose();
        closed = surfaceServer_.WaitUntilClosed(SurfaceServerCloseTimeoutMs);
        if (!closed)
            user_.ShowMessage(UserText("OrvantoConfig",
                                       "The surface server did not close within 10 seconds.\r\n"
                                       "Surface.ini is written now; restart the surface server to use it."));
    }
    platform_.Pause(SurfaceServerSettleMs);
    IniFile ini;
    ini.Load(installation_.SurfacePath);
    state_.WriteSurfaceKeys(ini);
    ini.Save(installation_.SurfacePath);
    if (wasRunning && closed) {
        const fs::path server = InFolder(installation_.Folder, std::string(SurfaceServerProgram));
        if (!platform_.StartProgram(server, {}, installation_.Folder))
            user_.ShowError(FillArguments(UserText("OrvantoConfig", "Cannot start %1"), {server.string()}));
    }
}

void ConfigUtility::Finish()
{
    finished_ = true;
    if (exitProgram_.empty()) return;
    if (!IsPlainName(exitProgram_)) {
        user_.ShowError(
            FillArguments(UserText("OrvantoConfig",
                                   "\"%1\" is not a program name in the console's program folder; it is not started."),
                          {exitProgram_}));
        return;
    }
    const fs::path program = InFolder(installation_.Folder, exitProgram_);
    std::vector<std::string> args;
    // "B" is added only once Ok has taken engine changes to the boot script.
    if (appendBoot_) args.emplace_back("B");
    if (!platform_.StartProgram(program, args, installation_.Folder))
        user_.ShowError(FillArguments(UserText("OrvantoConfig", "Cannot start %1"), {program.string()}));
}

void ConfigUtility::OpenInEditor(const std::string& name)
{
    // Only the name part is used, so the file is always looked up in the program folder.
    const std::string base = NamePart(name);
    if (!IsPlainName(base)) {
        user_.ShowError(FillArguments(UserText("OrvantoConfig", "\"%1\" is not a file name."), {name}));
        return;
    }
    const fs::path file = InFolder(installation_.Folder, base);
    if (!Exists(file)) {
        if (!user_.AskYesNo(FillArguments(
                UserText("OrvantoConfig", "Cannot find the file\r\n%1.\r\n\r\nDo you want to create a new file?"),
                {file.string()})))
            return;
        try {
            // An empty file is created first so the editor opens an existing file.
            WriteFileAtomic(file, std::string_view());
        } catch (const FileError& e) {
            user_.ShowError(e.what());
            return;
        }
    }
    if (!platform_.OpenInTextEditor(file))
        user_.ShowError(FillArguments(UserText("OrvantoConfig", "Cannot open a text editor for %1"), {file.string()}));
}

void ConfigUtility::EditGpiScript()
{
    if (state_.GpiScript.empty()) state_.GpiScript = "GPI.txt";
    OpenInEditor(state_.GpiScript);
}

void ConfigUtility::EditSocketsFile()
{
    if (state_.SocketsFile().empty()) state_.SetSocketsFile("Default.skt");
    OpenInEditor(state_.SocketsFile());
}

void ConfigUtility::CheckName(const std::string& name)
{
    if (NeedsShortNameWarning(name)) user_.ShowWarning(UserText("OrvantoConfig", ShortNameWarning.data()));
}

void ConfigUtility::GpiScriptChosen(const std::optional<std::string>& path)
{
    // Without a chosen path, the current name is still checked.
    if (path) state_.GpiScript = NamePart(*path);
    CheckName(state_.GpiScript);
}

void ConfigUtility::SocketsFileChosen(const std::optional<std::string>& path)
{
    if (path) state_.SetSocketsFile(NamePart(*path));
    CheckName(state_.SocketsFile());
}

void ConfigUtility::ChangeNetwork()
{
    const std::string help = platform_.NetworkSettingsHelp();
    // A nonempty help text from the platform replaces the standard message.
    user_.ShowMessage(help.empty() ? UserText("OrvantoConfig", NetworkChangeMessage.data()) : help);
    if (!platform_.OpenNetworkSettings())
        user_.ShowError(UserText("OrvantoConfig",
                                 "No network settings tool was found on this computer; change the address "
                                 "with the system's own network settings."));
}

} // namespace k7
