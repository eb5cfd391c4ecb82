// The console models OrvantoConfig knows and how it recognises the one installed
// in the console's program folder.
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace k7 {

// One row of the model table; the row number is the model code every model rule uses.
struct ConsoleModel {
    int row;
    std::string_view name;
    std::string_view programFile;
    std::string_view configFile;
    std::string_view configSection;
    std::string_view bootFile;
};

inline constexpr int FirstModelRow = 2;
inline constexpr int LastModelRow = 11;

// Rows 2 .. 11.
const std::array<ConsoleModel, 10>& ConsoleModels();
const ConsoleModel* ModelByRow(int row);

// The installation found in a program folder: the model row and the paths of its files.
struct ConsoleInstallation {
    int row = 0;
    std::filesystem::path folder;
    std::string modelName;
    std::string section;
    std::filesystem::path configPath;
    std::filesystem::path bootPath;
    std::filesystem::path surfacePath;
    // Rows 4, 7 and 10 place firmware entries after a "0 w 2 0x00000708" line.
    bool alternativeAnchor = false;
};

// The name a saved copy of a boot file carries: "SAVE" inserted after the first four characters
// ("BOOT.K7" -> "BOOTSAVE.K7").
std::string SavedCopyName(std::string_view bootFile);

// For rows 2 .. 11 in order, the first whose program file and boot file are in the folder. When
// only the saved copy of the boot file is there, it is renamed to the boot file's name and the
// row is taken. File names match without regard to letter case. None: no installation.
std::optional<ConsoleInstallation> FindConsoleModel(const std::filesystem::path& folder);

// The error shown when the folder holds no known console.
inline constexpr std::string_view NoConsoleMessage = "Cannot find Tarvenholt or Orvanto console.\r\n\r\nPlease ensure "
                                                     "this program is run from\r\nthe console's program folder.";

} // namespace k7
