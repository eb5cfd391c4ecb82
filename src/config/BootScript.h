// The DSP boot script: a text file of command lines that loads firmware into the console's
// cards and writes hardware words. The utility reads a few values from it and rewrites firmware
// entries and the optical word. Every rewrite goes through "BOOT.TMP" in the program folder,
// which replaces the script only when it was written completely.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace k7 {

inline constexpr std::string_view WordLinePrefix = "0 w 2 0x";
inline constexpr std::string_view DspSlavePrefix = "0 d 0x000003";
inline constexpr std::string_view MadiPrefix = "0 d 0x000006";
inline constexpr std::string_view LoadLine = "0 p 1 110";
inline constexpr std::string_view SlaveAnchor = "0 d 0x00000200 slave.bin";
inline constexpr std::string_view AlternativeAnchor = "0 w 2 0x00000708";
inline constexpr std::string_view BootTempName = "BOOT.TMP";
// The boot address of the optical settings word.
inline constexpr uint32_t OpticalAddress = 0x1600;

// The script's lines without line endings; writing gives back the same line ending style.
struct ScriptText {
    std::vector<std::string> Lines;
    std::string Eol = "\r\n";
    bool FinalEol = true;

    static ScriptText Parse(std::string_view text);
    std::string Text() const;
};

// Operations on the script's text.
int ReadMadiCards(const ScriptText& script);
uint32_t ReadBootWord(const ScriptText& script, uint32_t address);
bool WriteBootWord(ScriptText& script, uint32_t address, uint32_t value);
// Sets the firmware entry prefix + count (2 hex digits) + " " + file. The old entry of the file
// and the load line after it go; the new one, with a load line, goes after the first blank line
// that follows the anchor. Count 0 only removes. MADI entries (MadiPrefix) are rewritten in place.
void SetFirmwareEntry(ScriptText& script, std::string_view file, std::string_view prefix, int count,
                      bool alternativeAnchor);

// The optical settings held in the word at boot address 1600 hex: bits 0 .. 3 optical MADI ports
// connected, bits 4 .. 7 Copy to MADI, bits 8 .. 15 the ID spelled in decimal by two hex digits.
struct OpticalSettings {
    std::array<bool, 4> Connected{};
    std::array<bool, 4> CopyToMadi{};
    int Id = 0;
};
uint32_t EncodeOpticalWord(const OpticalSettings& optical);
OpticalSettings DecodeOpticalWord(uint32_t word);

// What OK changes in the script when engine or optical settings changed.
struct BootScriptChanges {
    int MadiCards = 0; // 0: the script loads no MADI cards; the MADI entries and word stay
    uint32_t OpticalWord = 0;
    int SlaveCards = 2;
    bool OnBoardFx = false;
    bool MatrixOrOutput = false;
};
// Applies the changes to the text. Returns false when the optical word could not be placed
// because the script has no line for its address.
bool ApplyBootChanges(ScriptText& script, const BootScriptChanges& changes, bool alternativeAnchor);

// The script file of an installation. Reads throw FileError when the file cannot be read;
// writes throw FileError and leave the script untouched when "BOOT.TMP" cannot be written or
// cannot take the script's place.
class BootScript {
public:
    BootScript(std::filesystem::path script, bool alternativeAnchor)
        : path_(std::move(script)), alternativeAnchor_(alternativeAnchor)
    {}

    ScriptText Load() const;
    // Writes the text through BOOT.TMP beside the script; nothing is written when it is unchanged.
    void Store(const ScriptText& text) const;

    int ReadMadiCards() const { return k7::ReadMadiCards(Load()); }
    uint32_t ReadBootWord(uint32_t address) const { return k7::ReadBootWord(Load(), address); }
    // Whether the address line was found (and the script written).
    bool WriteBootWord(uint32_t address, uint32_t value) const;
    void SetFirmwareEntry(std::string_view file, std::string_view prefix, int count) const;
    bool ApplyChanges(const BootScriptChanges& changes) const;

    const std::filesystem::path& Path() const { return path_; }
    bool AlternativeAnchor() const { return alternativeAnchor_; }

private:
    std::filesystem::path path_;
    bool alternativeAnchor_;
};

} // namespace k7
