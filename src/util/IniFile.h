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
    bool load();
    bool load(const std::filesystem::path& path);
    void parse(std::string_view text);
    std::string text() const;
    // Writes the file crash-safely; throws FileError.
    void save() const;
    void save(const std::filesystem::path& path) const;
    const std::filesystem::path& path() const { return path_; }
    void setPath(std::filesystem::path p) { path_ = std::move(p); }

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // Decimal integer; a missing or non-numeric value gives def.
    long long readInteger(std::string_view section, std::string_view key, long long def) const;
    // "1"/"0" (any non-zero integer is true), also "true"/"false"; otherwise def.
    bool readBool(std::string_view section, std::string_view key, bool def) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, long long value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    bool sectionExists(std::string_view section) const;
    bool keyExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> sections() const;
    // Keys of the section in file order, as spelled in the file.
    std::vector<std::string> keys(std::string_view section) const;
    void deleteKey(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);

private:
    struct Line {
        std::string raw;     // the line as read (without line ending)
        std::string section; // section this line belongs to ("" before the first header)
        std::string key;     // key when the line is Key=Value
        bool header = false;
        bool keyLine = false;
    };
    std::optional<size_t> findKey(std::string_view section, std::string_view key) const;
    std::optional<size_t> findHeader(std::string_view section) const;

    std::filesystem::path path_;
    std::vector<Line> lines_;
    std::string eol_ = "\r\n";
    bool finalEol_ = true;
};

} // namespace k7
