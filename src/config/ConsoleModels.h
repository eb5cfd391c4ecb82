// The console models OrvantoConfig knows and how it recognises the one installed
// in the console's program folder.
#pragma once
#include "util/UserText.h"
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace k7 {

// One row of the model table: the row number is the model code, and the traits
// below are what the configuration rules ask of a model.
struct ConsoleModel {
    int Row = 0;
    std::string_view Name;
    std::string_view ProgramFile;
    std::string_view ConfigFile;
    std::string_view ConfigSection;
    std::string_view BootFile;
    // Surface socket files: 2 (two, the overview screen after both), 1 (one; no 96 kHz
    // rate), 0 (neither rule applies).
    int SocketFiles = 0;
    int DefaultInputSurfaces = 3;
    int DefaultInputChannels = 64;       // when the configuration file gives none
    bool SlaveOptions = false;           // MatrixSlave and OutputSlave keys
    bool BuiltInMatrix = false;          // the matrix card is always there; FX go first
    bool SurfacePortAfterInputs = false; // one more surface port after the input surfaces
    bool FirstSurfacePortOnly = false;   // the surface file enables port 0 only
    int RoleWithoutEngine = 255;         // role taken without an audio engine (255: none)
    int TopMasterTouchScreen = 255;
    bool BaudRate38400 = false;
    bool OpticalPorts = true;  // connect and optical ports can be set
    bool RolesAtStart = false; // the roles panel opens at start
    // Firmware entries go after a "0 w 2 0x00000708" line.
    bool AlternativeAnchor = false;
};

inline constexpr int FirstModelRow = 2;
inline constexpr int LastModelRow = 11;

// Rows 2 .. 11.
const std::array<ConsoleModel, 10>& ConsoleModels();
const ConsoleModel* ModelByRow(int row);
// The model of a row; a row outside the table gets a model with the default traits.
const ConsoleModel& ModelTraits(int row);

// The installation found in a program folder: the model row and the paths of its files.
struct ConsoleInstallation {
    int Row = 0;
    std::filesystem::path Folder;
    std::string ModelName;
    std::string Section;
    std::filesystem::path ConfigPath;
    std::filesystem::path BootPath;
    std::filesystem::path SurfacePath;
    bool AlternativeAnchor = false; // the model's trait
};

// The name a saved copy of a boot file carries: "SAVE" inserted after the first four characters
// ("BOOT.K7" -> "BOOTSAVE.K7").
std::string SavedCopyName(std::string_view bootFile);

// For rows 2 .. 11 in order, the first whose program file and boot file are in the folder. When
// only the saved copy of the boot file is there, it is renamed to the boot file's name and the
// row is taken. File names match without regard to letter case. None: no installation.
std::optional<ConsoleInstallation> FindConsoleModel(const std::filesystem::path& folder);

// The error shown when the folder holds no known console.
inline constexpr std::string_view NoConsoleMessage =
    K7_TEXT_NOOP("OrvantoConfig", "Cannot find Tarvenholt or Orvanto console.\r\n\r\nPlease ensure this program is "
                                  "run from\r\nthe console's program folder.");

} // namespace k7
