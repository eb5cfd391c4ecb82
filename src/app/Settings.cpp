/*
 * Reads and writes the editor's settings through an IniFile. Load reads the file and fills the
 * public values, and LinkSettings::Read lays environment variables over the [Link] section.
 * SaveAll writes back only a few values before writing the file. Placements and column widths go
 * straight into the IniFile and reach disk with the next SaveFile or SaveAll.
 */
#include "app/Settings.h"

#include <algorithm>

#include <QHostAddress>
#include <filesystem>

#include "util/IntHelpers.h"

namespace k7 {

namespace {

std::string Utf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

// Trims and parses decimal text. Anything not a number in 1..65535 gives def: " 8080 " gives 8080,
// while "0", "70000" or "" give def.
int PortValue(const QString& text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v > 0 && v < 65536 ? v : def;
}

// Only an IPv4 loopback address counts; empty text, a host name or IPv6 ::1 do not.
bool IsLoopback(const QString& text)
{
    QHostAddress a;
    return a.setAddress(text) && a.protocol() == QAbstractSocket::IPv4Protocol && a.isLoopback();
}

} // namespace

void LinkSettings::Read(const IniFile& ini)
{
    Address = FromUtf8(ini.ReadString(LinkSection, "Address"));
    Broadcast = FromUtf8(ini.ReadString(LinkSection, "Broadcast", "255.255.255.255"));
    TcpPort = PortValue(FromUtf8(ini.ReadString(LinkSection, "TcpPort")), 2026);
    UdpPort = PortValue(FromUtf8(ini.ReadString(LinkSection, "UdpPort")), 2027);
    // Environment values override the file. A variable that is set but empty makes the address or
    // broadcast empty, while a bad port value keeps the port read from the file.
    if (qEnvironmentVariableIsSet("K7_LINK_ADDRESS")) Address = qEnvironmentVariable("K7_LINK_ADDRESS").trimmed();
    if (qEnvironmentVariableIsSet("K7_LINK_BROADCAST")) Broadcast = qEnvironmentVariable("K7_LINK_BROADCAST").trimmed();
    if (qEnvironmentVariableIsSet("K7_LINK_TCP_PORT"))
        TcpPort = PortValue(qEnvironmentVariable("K7_LINK_TCP_PORT"), TcpPort);
    if (qEnvironmentVariableIsSet("K7_LINK_UDP_PORT"))
        UdpPort = PortValue(qEnvironmentVariable("K7_LINK_UDP_PORT"), UdpPort);
}

// An empty Address is not loopback, so binding to all addresses never counts as loopback-only.
bool LinkSettings::LoopbackOnly() const { return IsLoopback(Address) && IsLoopback(Broadcast); }

void AppSettings::SetPath(const QString& path) { ini_.SetPath(path.toStdString()); }

QString AppSettings::Path() const { return QString::fromStdString(ini_.Path().string()); }

bool AppSettings::Load()
{
    // Values are read even when the file is missing, so every value takes its default.
    existed_ = ini_.Load();
    ReadValues();
    return existed_;
}

void AppSettings::ReadValues()
{
    SessionFilename = FromUtf8(ini_.ReadString(MainSection, "SessionFilename"));
    // The value in memory is the default, so a missing key keeps it.
    CurrentCueColour = static_cast<uint32_t>(ini_.ReadInteger(MainSection, "CurrentCueColour", CurrentCueColour));
    LiveUpdateFadersOption = ini_.ReadInteger(MainSection, "LiveUpdateFadersOption", 0) != 0;
    // A list found in the file replaces the default set. Values outside 1..64 are dropped, so a
    // list holding only bad values leaves the set empty.
    if (auto list = ReadNumberList(ini_, WindowsSection, "LiveUpdateFaderExclude", 5)) {
        FaderExclude.clear();
        for (int32_t v : *list)
            if (InRange(v, 1, 64)) FaderExclude.insert(v);
    }
    TimecodeDecimal = ini_.ReadInteger(MainSection, "TimecodeDecimal", 0) != 0;
    AutoScope = ini_.ReadInteger(MainSection, "AutoScope", 0) != 0;
    ShowsFolder = FromUtf8(ini_.ReadString(MainSection, "ShowsFolder"));
    // Clamped as a long long before narrowing to int, so a huge stored value cannot overflow the
    // int.
    AutosaveSeconds =
        static_cast<int>(std::clamp<long long>(ini_.ReadInteger(MainSection, "AutosaveSeconds", 60), 0, 86400));
    Link.Read(ini_);
}

void AppSettings::SaveAll()
{
    // Only these four values are written; an empty SessionFilename leaves the stored key as it
    // was. The other values read by ReadValues stay in the file untouched.
    if (!SessionFilename.isEmpty()) ini_.WriteString(MainSection, "SessionFilename", Utf8(SessionFilename));
    ini_.WriteInteger(MainSection, "CurrentCueColour", CurrentCueColour);
    ini_.WriteInteger(MainSection, "TimecodeDecimal", TimecodeDecimal ? 1 : 0);
    ini_.WriteInteger(MainSection, "AutoScope", AutoScope ? 1 : 0);
    SaveFile();
}

void AppSettings::SaveFile() const
{
    std::error_code ec;
    // The folder is created first; a failure here is ignored and left for Save to meet.
    std::filesystem::create_directories(ini_.Path().parent_path(), ec);
    ini_.Save();
}

std::optional<WindowPlacement> AppSettings::Placement(std::string_view windowKey) const
{
    return ReadWindowPlacement(ini_, windowKey);
}

void AppSettings::SetPlacement(std::string_view windowKey, const WindowPlacement& p)
{
    WriteWindowPlacement(ini_, windowKey, p);
}

QString AppSettings::ColumnWidths(std::string_view windowKey) const
{
    return FromUtf8(ini_.ReadString(ColWidthsSection, windowKey));
}

void AppSettings::SetColumnWidths(std::string_view windowKey, const QString& text)
{
    ini_.WriteString(ColWidthsSection, windowKey, Utf8(text));
}

} // namespace k7
