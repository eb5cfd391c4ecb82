/*
 * Holds the fixed table of console models and finds which one is installed in a folder.
 * ConsoleModels builds the table once as a function-local static, and ModelByRow and ModelTraits
 * index it by row number; ModelTraits falls back to a default-constructed model. FindConsoleModel
 * walks the table in order and checks each model's program and boot files with case-insensitive
 * lookup. It may rename a saved boot copy into place, then fills a ConsoleInstallation with the
 * model's name, section and resolved file paths.
 */
#include "config/ConsoleModels.h"

#include "util/FileIO.h"

namespace k7 {

namespace fs = std::filesystem;

const std::array<ConsoleModel, 10>& ConsoleModels()
{
    // Entry i must carry Row i + 2, since ModelByRow indexes by row - FirstModelRow; the order
    // also decides which model FindConsoleModel takes first. Traits left out keep the ConsoleModel
    // defaults: RL-6, for instance, gets SocketFiles 0 and DefaultInputChannels 64. Rows 5, 7, 10
    // and 11 share BOOT.K7, so only the program file tells them apart.
    static const std::array<ConsoleModel, 10> Models{{
        {.Row = 2,
         .Name = "MVC-IV",
         .ProgramFile = "MVC.EXE",
         .ConfigFile = "MVC.INI",
         .ConfigSection = "Master Vector Console",
         .BootFile = "BOOT.MVC",
         .SocketFiles = 2,
         .DefaultInputChannels = 160,
         .TopMasterTouchScreen = 1,
         .OpticalPorts = false},
        {.Row = 3,
         .Name = "RL-6",
         .ProgramFile = "RL6.EXE",
         .ConfigFile = "RL6.INI",
         .ConfigSection = "RL6",
         .BootFile = "BOOT.RL6",
         .DefaultInputSurfaces = 2,
         .OpticalPorts = false},
        {.Row = 4,
         .Name = "K3",
         .ProgramFile = "K3.EXE",
         .ConfigFile = "K3.INI",
         .ConfigSection = "K3",
         .BootFile = "BOOT.K3",
         .SocketFiles = 2,
         .DefaultInputChannels = 160,
         .TopMasterTouchScreen = 0,
         .AlternativeAnchor = true},
        {.Row = 5,
         .Name = "K7 Arena",
         .ProgramFile = "K7.EXE",
         .ConfigFile = "K7.INI",
         .ConfigSection = "K7",
         .BootFile = "BOOT.K7",
         .SocketFiles = 1,
         .SlaveOptions = true,
         .SurfacePortAfterInputs = true,
         .BaudRate38400 = true,
         .RolesAtStart = true},
        {.Row = 6,
         .Name = "RL-6B",
         .ProgramFile = "RL6B.EXE",
         .ConfigFile = "RL6B.INI",
         .ConfigSection = "RL6B",
         .BootFile = "BOOT.RL6",
         .DefaultInputChannels = 96,
         .OpticalPorts = false},
        {.Row = 7,
         .Name = "K7 Stagehouse",
         .ProgramFile = "K7S.EXE",
         .ConfigFile = "K7S.INI",
         .ConfigSection = "K7S",
         .BootFile = "BOOT.K7",
         .SocketFiles = 1,
         .BuiltInMatrix = true,
         .SurfacePortAfterInputs = true,
         .BaudRate38400 = true,
         .RolesAtStart = true,
         .AlternativeAnchor = true},
        {.Row = 8,
         .Name = "RL-88",
         .ProgramFile = "RL88.EXE",
         .ConfigFile = "RL88.INI",
         .ConfigSection = "RL88",
         .BootFile = "BOOT.RL8",
         .BaudRate38400 = true,
         .RolesAtStart = true},
        {.Row = 9,
         .Name = "RL-88B",
         .ProgramFile = "RL88B.EXE",
         .ConfigFile = "RL88.INI",
         .ConfigSection = "RL88",
         .BootFile = "BOOT.RL8",
         .DefaultInputChannels = 96,
         .BaudRate38400 = true},
        {.Row = 10,
         .Name = "K7 XR",
         .ProgramFile = "K7XR.EXE",
         .ConfigFile = "K7XR.INI",
         .ConfigSection = "K7XR",
         .BootFile = "BOOT.K7",
         .SocketFiles = 1,
         .DefaultInputSurfaces = 1,
         .BuiltInMatrix = true,
         .FirstSurfacePortOnly = true,
         .RoleWithoutEngine = 3,
         .BaudRate38400 = true,
         .RolesAtStart = true,
         .AlternativeAnchor = true},
        {.Row = 11,
         .Name = "K2",
         .ProgramFile = "K2.EXE",
         .ConfigFile = "K2.INI",
         .ConfigSection = "K2",
         .BootFile = "BOOT.K7",
         .SocketFiles = 1,
         .DefaultInputSurfaces = 2,
         .SlaveOptions = true,
         .BaudRate38400 = true,
         .RolesAtStart = true},
    }};
    return Models;
}

const ConsoleModel* ModelByRow(int row)
{
    // Rows outside 2 .. 11 give null; row 5 maps to index 3, the K7 Arena entry.
    if (row < FirstModelRow || row > LastModelRow) return nullptr;
    return &ConsoleModels()[static_cast<size_t>(row - FirstModelRow)];
}

const ConsoleModel& ModelTraits(int row)
{
    // One static model with the struct's default traits serves every unknown row, so the returned
    // reference stays valid.
    static const ConsoleModel None;
    const ConsoleModel* m = ModelByRow(row);
    return m ? *m : None;
}

std::string SavedCopyName(std::string_view bootFile)
{
    // Names shorter than four characters get SAVE appended: "AB" -> "ABSAVE"; "BOOT.RL6" ->
    // "BOOTSAVE.RL6".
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
    // The error_code overload keeps a missing or unreadable path from throwing; an empty optional
    // counts as no file.
    std::error_code ec;
    return p && fs::is_regular_file(*p, ec);
}

} // namespace

std::optional<ConsoleInstallation> FindConsoleModel(const fs::path& folder)
{
    for (const ConsoleModel& m : ConsoleModels()) {
        // A model is considered only when its program file exists as a regular file; otherwise the
        // next row is tried.
        if (!IsFile(FindFileIgnoringCase(folder / std::string(m.ProgramFile)))) continue;
        auto boot = FindFileIgnoringCase(folder / std::string(m.BootFile));
        if (!IsFile(boot)) {
            auto saved = FindFileIgnoringCase(folder / SavedCopyName(m.BootFile));
            if (!IsFile(saved)) continue;
            // The saved copy takes the table's spelling of the boot file name in this folder; if
            // the rename fails the model is skipped without a report.
            boot = folder / std::string(m.BootFile);
            std::error_code ec;
            fs::rename(*saved, *boot, ec);
            if (ec) continue;
        }
        ConsoleInstallation inst;
        inst.Row = m.Row;
        inst.Folder = folder;
        inst.ModelName = std::string(m.Name);
        inst.Section = std::string(m.ConfigSection);
        // The configuration and surface files need not exist; a missing one is given as the folder
        // plus the table's name.
        inst.ConfigPath = ExistingOrNamed(folder, m.ConfigFile);
        inst.BootPath = *boot;
        inst.SurfacePath = ExistingOrNamed(folder, "Surface.ini");
        inst.AlternativeAnchor = m.AlternativeAnchor;
        return inst;
    }
    return std::nullopt;
}

} // namespace k7
