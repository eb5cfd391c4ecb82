#include "config/ConsoleModels.h"

#include "util/FileIO.h"

namespace k7 {

namespace fs = std::filesystem;

const std::array<ConsoleModel, 10>& ConsoleModels()
{
    static const std::array<ConsoleModel, 10> models{{
        {.row = 2,
         .name = "MVC-IV",
         .programFile = "MVC.EXE",
         .configFile = "MVC.INI",
         .configSection = "Master Vector Console",
         .bootFile = "BOOT.MVC",
         .socketFiles = 2,
         .defaultInputChannels = 160,
         .topMasterTouchScreen = 1,
         .opticalPorts = false},
        {.row = 3,
         .name = "RL-6",
         .programFile = "RL6.EXE",
         .configFile = "RL6.INI",
         .configSection = "RL6",
         .bootFile = "BOOT.RL6",
         .defaultInputSurfaces = 2,
         .opticalPorts = false},
        {.row = 4,
         .name = "K3",
         .programFile = "K3.EXE",
         .configFile = "K3.INI",
         .configSection = "K3",
         .bootFile = "BOOT.K3",
         .socketFiles = 2,
         .defaultInputChannels = 160,
         .topMasterTouchScreen = 0,
         .alternativeAnchor = true},
        {.row = 5,
         .name = "K7 Arena",
         .programFile = "K7.EXE",
         .configFile = "K7.INI",
         .configSection = "K7",
         .bootFile = "BOOT.K7",
         .socketFiles = 1,
         .slaveOptions = true,
         .surfacePortAfterInputs = true,
         .baudRate38400 = true,
         .rolesAtStart = true},
        {.row = 6,
         .name = "RL-6B",
         .programFile = "RL6B.EXE",
         .configFile = "RL6B.INI",
         .configSection = "RL6B",
         .bootFile = "BOOT.RL6",
         .defaultInputChannels = 96,
         .opticalPorts = false},
        {.row = 7,
         .name = "K7 Stagehouse",
         .programFile = "K7S.EXE",
         .configFile = "K7S.INI",
         .configSection = "K7S",
         .bootFile = "BOOT.K7",
         .socketFiles = 1,
         .builtInMatrix = true,
         .surfacePortAfterInputs = true,
         .baudRate38400 = true,
         .rolesAtStart = true,
         .alternativeAnchor = true},
        {.row = 8,
         .name = "RL-88",
         .programFile = "RL88.EXE",
         .configFile = "RL88.INI",
         .configSection = "RL88",
         .bootFile = "BOOT.RL8",
         .baudRate38400 = true,
         .rolesAtStart = true},
        {.row = 9,
         .name = "RL-88B",
         .programFile = "RL88B.EXE",
         .configFile = "RL88.INI",
         .configSection = "RL88",
         .bootFile = "BOOT.RL8",
         .defaultInputChannels = 96,
         .baudRate38400 = true},
        {.row = 10,
         .name = "K7 XR",
         .programFile = "K7XR.EXE",
         .configFile = "K7XR.INI",
         .configSection = "K7XR",
         .bootFile = "BOOT.K7",
         .socketFiles = 1,
         .defaultInputSurfaces = 1,
         .builtInMatrix = true,
         .firstSurfacePortOnly = true,
         .roleWithoutEngine = 3,
         .baudRate38400 = true,
         .rolesAtStart = true,
         .alternativeAnchor = true},
        {.row = 11,
         .name = "K2",
         .programFile = "K2.EXE",
         .configFile = "K2.INI",
         .configSection = "K2",
         .bootFile = "BOOT.K7",
         .socketFiles = 1,
         .defaultInputSurfaces = 2,
         .slaveOptions = true,
         .baudRate38400 = true,
         .rolesAtStart = true},
    }};
    return models;
}

const ConsoleModel* ModelByRow(int row)
{
    if (row < FirstModelRow || row > LastModelRow) return nullptr;
    return &ConsoleModels()[static_cast<size_t>(row - FirstModelRow)];
}

const ConsoleModel& ModelTraits(int row)
{
    static const ConsoleModel none;
    const ConsoleModel* m = ModelByRow(row);
    return m ? *m : none;
}

std::string SavedCopyName(std::string_view bootFile)
{
    const size_t head = bootFile.size() < 4 ? bootFile.size() : 4;
    return std::string(bootFile.substr(0, head)) + "SAVE" + std::string(bootFile.substr(head));
}

namespace {

// The existing file of that name in any letter case, or the name as given when there is none.
fs::path ExistingOrNamed(const fs::path& folder, std::string_view name)
{
    auto found = FindFileIgnoringCase(folder / std::string(name));
    return found ? *found : folder / std::string(name);
}

bool IsFile(const std::optional<fs::path>& p)
{
    std::error_code ec;
    return p && fs::is_regular_file(*p, ec);
}

} // namespace

std::optional<ConsoleInstallation> FindConsoleModel(const fs::path& folder)
{
    for (const ConsoleModel& m : ConsoleModels()) {
        if (!IsFile(FindFileIgnoringCase(folder / std::string(m.programFile)))) continue;
        auto boot = FindFileIgnoringCase(folder / std::string(m.bootFile));
        if (!IsFile(boot)) {
            auto saved = FindFileIgnoringCase(folder / SavedCopyName(m.bootFile));
            if (!IsFile(saved)) continue;
            boot = folder / std::string(m.bootFile);
            std::error_code ec;
            fs::rename(*saved, *boot, ec);
            if (ec) continue;
        }
        ConsoleInstallation inst;
        inst.row = m.row;
        inst.folder = folder;
        inst.modelName = std::string(m.name);
        inst.section = std::string(m.configSection);
        inst.configPath = ExistingOrNamed(folder, m.configFile);
        inst.bootPath = *boot;
        inst.surfacePath = ExistingOrNamed(folder, "Surface.ini");
        inst.alternativeAnchor = m.alternativeAnchor;
        return inst;
    }
    return std::nullopt;
}

} // namespace k7
