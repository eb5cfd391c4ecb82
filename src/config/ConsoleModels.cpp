#include "config/ConsoleModels.h"

#include "util/FileIO.h"

namespace k7 {

namespace fs = std::filesystem;

const std::array<ConsoleModel, 10>& ConsoleModels()
{
    static const std::array<ConsoleModel, 10> models{{
        {2, "MVC-IV", "MVC.EXE", "MVC.INI", "Master Vector Console", "BOOT.MVC"},
        {3, "RL-6", "RL6.EXE", "RL6.INI", "RL6", "BOOT.RL6"},
        {4, "K3", "K3.EXE", "K3.INI", "K3", "BOOT.K3"},
        {5, "K7 Arena", "K7.EXE", "K7.INI", "K7", "BOOT.K7"},
        {6, "RL-6B", "RL6B.EXE", "RL6B.INI", "RL6B", "BOOT.RL6"},
        {7, "K7 Stagehouse", "K7S.EXE", "K7S.INI", "K7S", "BOOT.K7"},
        {8, "RL-88", "RL88.EXE", "RL88.INI", "RL88", "BOOT.RL8"},
        {9, "RL-88B", "RL88B.EXE", "RL88.INI", "RL88", "BOOT.RL8"},
        {10, "K7 XR", "K7XR.EXE", "K7XR.INI", "K7XR", "BOOT.K7"},
        {11, "K2", "K2.EXE", "K2.INI", "K2", "BOOT.K7"},
    }};
    return models;
}

const ConsoleModel* ModelByRow(int row)
{
    if (row < FirstModelRow || row > LastModelRow) return nullptr;
    return &ConsoleModels()[static_cast<size_t>(row - FirstModelRow)];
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
        inst.alternativeAnchor = m.row == 4 || m.row == 7 || m.row == 10;
        return inst;
    }
    return std::nullopt;
}

} // namespace k7
