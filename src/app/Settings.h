// The editor's settings file K7RevIdariv.ini: the values held in memory from
// start-up to shut-down, window placements and column widths. Keys and section
// names match without regard to letter case; lines the editor does not know are
// kept as they were.
#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include "util/IniFile.h"
#include "util/WindowPlacement.h"

namespace k7 {

inline constexpr std::string_view MainSection = "K7RevIdariv";
inline constexpr std::string_view LinkSection = "Link";

// Console link settings. The link binds and broadcasts only where these say;
// the defaults (all addresses, 255.255.255.255) are for a real console network.
struct LinkSettings {
    QString Address; // own IPv4; empty = all addresses
    QString Broadcast = QStringLiteral("255.255.255.255");
    int TcpPort = 2026;
    int UdpPort = 2027;

    // [Link] Address, Broadcast, TcpPort, UdpPort, then K7_LINK_ADDRESS,
    // K7_LINK_BROADCAST, K7_LINK_TCP_PORT and K7_LINK_UDP_PORT over them.
    void Read(const IniFile& ini);
    // True when both the own address and the broadcast address are on loopback.
    bool LoopbackOnly() const;
};

class AppSettings {
public:
    AppSettings() = default;
    explicit AppSettings(const QString& path) { SetPath(path); }

    void SetPath(const QString& path);
    QString Path() const;

    // Reads the file (a missing one reads as empty) and the values of the start-up
    // order. Returns whether the file existed.
    bool Load();
    // Puts the shut-down values into the file text (SessionFilename only when not
    // empty) and writes the file crash-safely. Throws FileError.
    void SaveAll();
    // Writes the file as it is in memory (placements, column widths). Throws FileError.
    void SaveFile() const;

    // Whether the file existed when it was loaded.
    bool FileExisted() const { return existed_; }
    IniFile& Ini() { return ini_; }
    const IniFile& Ini() const { return ini_; }

    std::optional<WindowPlacement> Placement(std::string_view windowKey) const;
    void SetPlacement(std::string_view windowKey, const WindowPlacement& p);
    QString ColumnWidths(std::string_view windowKey) const;
    void SetColumnWidths(std::string_view windowKey, const QString& text);

    // Values of section [K7RevIdariv].
    QString SessionFilename;
    uint32_t CurrentCueColour = 255; // 0x00BBGGRR
    bool LiveUpdateFadersOption = false;
    bool TimecodeDecimal = false;
    bool AutoScope = false;
    QString ShowsFolder; // empty: the default shows folder
    // Unsaved changes are written to a recovery copy this many seconds after
    // they were made (AutosaveSeconds; 0 = never).
    int AutosaveSeconds = 60;
    // [Windows] LiveUpdateFaderExclude: parameter sections 1..64 live update leaves alone.
    std::set<int> FaderExclude{64};
    LinkSettings Link;

private:
    void ReadValues();
    IniFile ini_;
    bool existed_ = false;
};

} // namespace k7
