#include "app/Settings.h"

#include <algorithm>

#include <QHostAddress>
#include <filesystem>

#include "util/IntHelpers.h"

namespace k7 {

namespace {

std::string Utf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

int PortValue(const QString& text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v > 0 && v < 65536 ? v : def;
}

bool IsLoopback(const QString& text)
{
    QHostAddress a;
    return a.setAddress(text) && a.protocol() == QAbstractSocket::IPv4Protocol && a.isLoopback();
}

} // namespace

void LinkSettings::read(const IniFile& ini)
{
    address = FromUtf8(ini.readString(LinkSection, "Address"));
    broadcast = FromUtf8(ini.readString(LinkSection, "Broadcast", "255.255.255.255"));
    tcpPort = PortValue(FromUtf8(ini.readString(LinkSection, "TcpPort")), 2026);
    udpPort = PortValue(FromUtf8(ini.readString(LinkSection, "UdpPort")), 2027);
    if (qEnvironmentVariableIsSet("K7_LINK_ADDRESS")) address = qEnvironmentVariable("K7_LINK_ADDRESS").trimmed();
    if (qEnvironmentVariableIsSet("K7_LINK_BROADCAST")) broadcast = qEnvironmentVariable("K7_LINK_BROADCAST").trimmed();
    if (qEnvironmentVariableIsSet("K7_LINK_TCP_PORT"))
        tcpPort = PortValue(qEnvironmentVariable("K7_LINK_TCP_PORT"), tcpPort);
    if (qEnvironmentVariableIsSet("K7_LINK_UDP_PORT"))
        udpPort = PortValue(qEnvironmentVariable("K7_LINK_UDP_PORT"), udpPort);
}

bool LinkSettings::loopbackOnly() const { return IsLoopback(address) && IsLoopback(broadcast); }

void AppSettings::setPath(const QString& path) { ini_.setPath(path.toStdString()); }

QString AppSettings::path() const { return QString::fromStdString(ini_.path().string()); }

bool AppSettings::load()
{
    existed_ = ini_.load();
    readValues();
    return existed_;
}

void AppSettings::readValues()
{
    sessionFilename = FromUtf8(ini_.readString(MainSection, "SessionFilename"));
    currentCueColour = static_cast<uint32_t>(ini_.readInteger(MainSection, "CurrentCueColour", currentCueColour));
    liveUpdateFadersOption = ini_.readInteger(MainSection, "LiveUpdateFadersOption", 0) != 0;
    if (auto list = ReadNumberList(ini_, WindowsSection, "LiveUpdateFaderExclude", 5)) {
        faderExclude.clear();
        for (int32_t v : *list)
            if (InRange(v, 1, 64)) faderExclude.insert(v);
    }
    timecodeDecimal = ini_.readInteger(MainSection, "TimecodeDecimal", 0) != 0;
    autoScope = ini_.readInteger(MainSection, "AutoScope", 0) != 0;
    showsFolder = FromUtf8(ini_.readString(MainSection, "ShowsFolder"));
    autosaveSeconds =
        static_cast<int>(std::clamp<long long>(ini_.readInteger(MainSection, "AutosaveSeconds", 60), 0, 86400));
    link.read(ini_);
}

void AppSettings::saveAll()
{
    if (!sessionFilename.isEmpty()) ini_.writeString(MainSection, "SessionFilename", Utf8(sessionFilename));
    ini_.writeInteger(MainSection, "CurrentCueColour", currentCueColour);
    ini_.writeInteger(MainSection, "TimecodeDecimal", timecodeDecimal ? 1 : 0);
    ini_.writeInteger(MainSection, "AutoScope", autoScope ? 1 : 0);
    saveFile();
}

void AppSettings::saveFile() const
{
    std::error_code ec;
    std::filesystem::create_directories(ini_.path().parent_path(), ec);
    ini_.save();
}

std::optional<WindowPlacement> AppSettings::placement(std::string_view windowKey) const
{
    return ReadWindowPlacement(ini_, windowKey);
}

void AppSettings::setPlacement(std::string_view windowKey, const WindowPlacement& p)
{
    WriteWindowPlacement(ini_, windowKey, p);
}

QString AppSettings::columnWidths(std::string_view windowKey) const
{
    return FromUtf8(ini_.readString(ColWidthsSection, windowKey));
}

void AppSettings::setColumnWidths(std::string_view windowKey, const QString& text)
{
    ini_.writeString(ColWidthsSection, windowKey, Utf8(text));
}

} // namespace k7
