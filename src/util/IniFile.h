// INI text files as consoles and the editor keep them: [Section] headers and
// Key=Value lines. Sections and keys match without regard to letter case.
// Every line the program does not change (comments, unknown keys, blank lines,
// odd lines) is written back as it was read; changed keys keep their place and
// the spelling of their name; new keys go to the end of their section.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k7 {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::filesystem::path path) : path_(std::move(path)) {}

    // Loads the file; a missing file gives an empty INI (returns false).
    bool Load();
    bool Load(const std::filesystem::path& path);
    void Parse(std::string_view text);
    std::string Text() const;
    // Writes the file crash-safely; throws FileError.
    void Save() const;
    void Save(const std::filesystem::path& path) const;
    const std::filesystem::path& Path() const { return path_; }
    void SetPath(std::filesystem::path p) { path_ = std::move(p); }

    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // Decimal integer; a missing or non-numeric value gives def.
    long long ReadInteger(std::string_view section, std::string_view key, long long def) const;
    // "1"/"0" (any non-zero integer is true), also "true"/"false"; otherwise def.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, long long value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    bool SectionExists(std::string_view section) const;
    bool KeyExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> Sections() const;
    // Keys of the section in file order, as spelled in the file.
    std::vector<std::string> Keys(std::string_view section) const;
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

private:
    struct Line {
        std::string Raw;     // the line as read (without line ending)
        std::string Section; // section this line belongs to ("" before the first header)
        std::string Key;     // key when the line is Key=Value
        bool Header = false;
        bool KeyLine = false;
    };
    std::optional<size_t> FindKey(std::string_view section, std::string_view key) const;
    std::optional<size_t> FindHeader(std::string_view section) const;

    std::filesystem::path path_;
    std::vector<Line> lines_;
    std::string eol_ = "\r\n";
    bool finalEol_ = true;
};

} // namespace k7
