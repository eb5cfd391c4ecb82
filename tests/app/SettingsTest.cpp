// The settings file: keys in any letter case, defaults, placement records,
// the fader-exclusion list, link settings with their environment overrides,
// and the folder rules of Save As.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/FirstStart.h"
#include "app/Settings.h"
#include "document/AppPaths.h"

namespace k7::test {
namespace {

// Writes the text as the settings file in dir, loads it and returns the settings by value. The
// result of open is not checked.
AppSettings SettingsFrom(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = QDir(dir.path()).filePath("K7RevIdariv.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    AppSettings s(path);
    s.Load();
    return s;
}

TEST(SettingsTest, MissingKeysAndNonNumbersGiveTheDefaults)
{
    QTemporaryDir dir;
    // "red" is not a number, so the colour falls back to 255. An empty TimecodeDecimal reads as
    // false, and the exclusion list defaults to {64}.
    AppSettings s = SettingsFrom(dir, "[K7RevIdariv]\nCurrentCueColour=red\nTimecodeDecimal=\n");
    EXPECT_TRUE(s.SessionFilename.isEmpty());
    EXPECT_EQ(s.CurrentCueColour, 255u);
    EXPECT_FALSE(s.TimecodeDecimal);
    EXPECT_FALSE(s.AutoScope);
    EXPECT_FALSE(s.LiveUpdateFadersOption);
    EXPECT_EQ(s.FaderExclude, std::set<int>{64});
}

TEST(SettingsTest, KeysAndSectionsMatchInAnyCase)
{
    QTemporaryDir dir;
    // CRLF line endings and mixed-case keys and sections are accepted. LiveUpdateFadersOption=3
    // still reads as true.
    AppSettings s = SettingsFrom(dir, "[k7REVidariv]\r\nsessionFILENAME=/shows/a.SES\r\ncurrentcuecolour=65280\r\n"
                                      "AUTOSCOPE=1\r\nLiveUpdateFadersOption=3\r\n[windows]\r\n"
                                      "MIDIchannelsGridForm=1,2,3,4,1\r\n");
    EXPECT_EQ(s.SessionFilename, "/shows/a.SES");
    EXPECT_EQ(s.CurrentCueColour, 65280u);
    EXPECT_TRUE(s.AutoScope);
    EXPECT_TRUE(s.LiveUpdateFadersOption);
    // The placement is stored as "MIDIchannelsGridForm" and looked up as "MIDIChannelsGridForm",
    // so the lookup ignores case too.
    ASSERT_TRUE(s.Placement("MIDIChannelsGridForm").has_value());
    EXPECT_EQ(s.Placement("MIDIChannelsGridForm")->Open, 1);
}

TEST(SettingsTest, FaderExclusionKeepsSectionsOneToSixtyFour)
{
    struct Case {
        const char* Value;
        std::set<int> Expected;
    };
    // Worked cases: "3, 70, 64" keeps 3 and 64 and drops 70 as above 64. "0 -5 65" drops
    // everything as out of range. The six-item list yields only 1 to 5. Commas and spaces both
    // separate.
    for (const Case& c : {Case{"3, 70, 64", {3, 64}}, Case{"0 -5 65", {}}, Case{"1,2,3,4,5,6", {1, 2, 3, 4, 5}}}) {
        QTemporaryDir dir;
        AppSettings s = SettingsFrom(dir, QByteArray("[Windows]\nLiveUpdateFaderExclude=") + c.Value + "\n");
        EXPECT_EQ(s.FaderExclude, c.Expected) << c.Value;
    }
}

TEST(SettingsTest, PlacementRecordsReadFiveNumbersAndTheMaximisedMark)
{
    QTemporaryDir dir;
    // A has five comma-separated numbers. B is separated by spaces and lacks the fifth, so Open is
    // 0. C is empty, so it gives no placement. In D the 9 reads as the maximised mark and is
    // written back as 1, and the 7 is dropped.
    AppSettings s = SettingsFrom(dir, "[Windows]\nA=100,50,600,400,1\nB=100 50 600 400\nC=\nD=1,2,3,4,1,9,7\n");
    const auto a = s.Placement("A");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(PlacementText(*a), "100,50,600,400,1");
    EXPECT_EQ(s.Placement("B")->Open, 0);
    EXPECT_EQ(s.Placement("B")->Height, 400);
    EXPECT_FALSE(s.Placement("C").has_value());
    EXPECT_FALSE(s.Placement("Missing").has_value());
    // A has no sixth number, so it is not maximised and its text keeps five numbers.
    EXPECT_EQ(s.Placement("A")->Maximised, 0);
    EXPECT_EQ(PlacementText(*s.Placement("D")), "1,2,3,4,1,1");
}

TEST(SettingsTest, SavingWritesTheSessionOnlyWhenThereIsOneAndKeepsUnknownLines)
{
    QTemporaryDir dir;
    // The comment line and the unknown key Other must survive SaveAll. SessionFilename is empty,
    // so no line is written for it.
    AppSettings s = SettingsFrom(dir, "; my notes\n[K7RevIdariv]\nShowsFolder=/media/shows\nOther=1\n");
    s.CurrentCueColour = 0x00FF00;
    s.SaveAll();
    const QString text = QString::fromUtf8([&] {
        QFile f(s.Path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    EXPECT_TRUE(text.contains("; my notes"));
    EXPECT_TRUE(text.contains("Other=1"));
    EXPECT_TRUE(text.contains("CurrentCueColour=65280"));
    EXPECT_FALSE(text.contains("SessionFilename"));
    EXPECT_EQ(s.ShowsFolder, "/media/shows");
}

TEST(SettingsTest, LinkSettingsComeFromTheFileAndTheEnvironmentWins)
{
    QTemporaryDir dir;
    qunsetenv("K7_LINK_ADDRESS");
    qunsetenv("K7_LINK_BROADCAST");
    // The TCP port comes from the environment, because the file has none. The UDP variable is not
    // a number, so it is ignored and the file's 40222 is used.
    qputenv("K7_LINK_TCP_PORT", "40111");
    qputenv("K7_LINK_UDP_PORT", "not a port");
    AppSettings s = SettingsFrom(dir, "[link]\naddress=127.0.0.5\nBroadcast=127.255.255.255\nUdpPort=40222\n");
    EXPECT_EQ(s.Link.Address, "127.0.0.5");
    EXPECT_EQ(s.Link.TcpPort, 40111);
    EXPECT_EQ(s.Link.UdpPort, 40222);
    // Both the address and the broadcast address are in 127.x, so the link is loopback-only.
    EXPECT_TRUE(s.Link.LoopbackOnly());

    qputenv("K7_LINK_ADDRESS", "127.0.0.9");
    LinkSettings link;
    link.Read(s.Ini());
    EXPECT_EQ(link.Address, "127.0.0.9");
    qunsetenv("K7_LINK_ADDRESS");
    qunsetenv("K7_LINK_TCP_PORT");
    qunsetenv("K7_LINK_UDP_PORT");

    LinkSettings defaults;
    defaults.Read(IniFile());
    EXPECT_EQ(defaults.TcpPort, 2026);
    EXPECT_EQ(defaults.UdpPort, 2027);
    EXPECT_FALSE(defaults.LoopbackOnly()); // all addresses and 255.255.255.255 are for a console network

    // A number that only fits after wrapping round is no port.
    IniFile odd;
    // 4294969322 is 2^32 + 2026. UdpPort=0 is no port either, so both ports keep their defaults.
    odd.Parse("[Link]\nTcpPort=4294969322\nUdpPort=0\n");
    LinkSettings wrapped;
    wrapped.Read(odd);
    EXPECT_EQ(wrapped.TcpPort, 2026);
    EXPECT_EQ(wrapped.UdpPort, 2027);
}

TEST(AppPathsTest, HomeVariableMovesEverythingIntoOneFolder)
{
    QTemporaryDir dir;
    qputenv("K7_HOME", dir.path().toUtf8());
    // The variable is read here, so unsetting it on the next line leaves p unchanged.
    const AppPaths p = AppPaths::FromEnvironment();
    qunsetenv("K7_HOME");
    EXPECT_EQ(p.SettingsPath(), QDir(dir.path()).filePath("K7RevIdariv.ini"));
    EXPECT_EQ(p.WorkingSessionPath(), QDir(dir.path()).filePath("_SESSION.SES"));
    EXPECT_EQ(p.WorkingPresetPath(), QDir(dir.path()).filePath("_SESSION.PRE"));
    EXPECT_EQ(p.DefaultShowsFolder, QDir(dir.path()).absolutePath());
}

TEST(AppPathsTest, InsideTheShowsFolderMeansBelowIt)
{
    QTemporaryDir dir;
    const QString shows = QDir(dir.path()).filePath("shows");
    QDir().mkpath(shows + "/act1");
    // The link points at the shows folder, and a path through it still counts as inside.
    QFile::link(shows, QDir(dir.path()).filePath("link"));
    struct Case {
        QString Path;
        bool Inside;
    };
    // Only paths strictly below the folder count. The folder itself, a ".." path that leads out,
    // and a sibling whose name merely starts with the folder's name are all outside.
    const Case cases[] = {
        {shows + "/a.SES", true},
        {shows + "/act1/b.ses", true},
        {shows + "/new/c.ses", true}, // a folder not made yet
        {shows + "/../elsewhere.ses", false},
        {shows + "2/x.ses", false}, // a sibling folder with a longer name
        {QDir(dir.path()).filePath("link/d.ses"), true},
        {shows, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathIsInsideFolder(c.Path, shows), c.Inside) << c.Path.toStdString();
}

TEST(FirstStartTest, TheDemoShowIsPlacedOnlyAtTheFirstStart)
{
    QTemporaryDir dir;
    // No settings file exists yet, so this is a first start. The demo goes into a "K7RevIdariv
    // Demo" subfolder as DEMO.SES with its DEMO.PRE.
    AppSettings fresh(QDir(dir.path()).filePath("K7RevIdariv.ini"));
    fresh.Load();
    const QString demo = PlaceDemoShow(dir.path(), fresh);
    EXPECT_EQ(demo, QDir(dir.path()).filePath("K7RevIdariv Demo/DEMO.SES"));
    EXPECT_TRUE(QFile::exists(demo));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("K7RevIdariv Demo/DEMO.PRE")));
    EXPECT_TRUE(PlaceDemoShow(dir.path(), fresh).isEmpty()); // it is there already

    QTemporaryDir other;
    // A settings file that already exists, even with only its section line, stops placement.
    AppSettings existing = SettingsFrom(other, "[K7RevIdariv]\n");
    EXPECT_TRUE(PlaceDemoShow(other.path(), existing).isEmpty());
}

TEST(AppPathsTest, PresetPathReplacesTheExtension)
{
    // The new extension takes upper case only when the old one was all upper case. A path with no
    // extension gives an empty result, even when a folder name contains a dot.
    EXPECT_EQ(PresetPathFor("/s/ACT1.SES"), "/s/ACT1.PRE");
    EXPECT_EQ(PresetPathFor("/s/Act1.Ses"), "/s/Act1.pre");
    EXPECT_EQ(PresetPathFor("/s.d/show.ses"), "/s.d/show.pre");
    EXPECT_EQ(PresetPathFor("/s.d/show"), "");
    EXPECT_EQ(PresetPathFor(""), "");
}

} // namespace
} // namespace k7::test
