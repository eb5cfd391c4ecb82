// Names a peer sends for files: what they map to here, and what is refused.
#include <gtest/gtest.h>

#include "link/PeerFileNames.h"
#include "link/Transfer.h"

namespace k7 {
namespace {

// Tests ConfinePeerName, which turns a file name sent by a peer into a local path or refuses it,
// and PeerPresetPath, which derives a preset file path from a session path. Every test shares this
// one PeerFolders value: the shows folder, then the working session and working presets files that
// a base name of _SESSION.SES or _SESSION.PRE, in any letter case, maps to. A drive or relative
// folder prefix from the peer is dropped and only the base name is kept under the shows folder. An
// absolute path here is accepted only inside that folder.
const PeerFolders Folders{"/home/op/shows", "/home/op/.local/k7/_SESSION.SES", "/home/op/.local/k7/_SESSION.PRE"};

TEST(PeerFileNames, MapsToTheWorkingFilesOrTheSameBaseNameInTheShowsFolder)
{
    // Each row pairs a peer name with the path it must map to. An empty Local marks a name that
    // must be refused. The working files are taken from Folders so the rows follow any change to
    // them.
    const struct {
        const char* Name;
        std::string Local;
    } cases[] = {
        {"C:\\SHOWS\\ACT1.SES", "/home/op/shows/ACT1.SES"},
        {"C:\\SHOWS\\ACT1.PRE", "/home/op/shows/ACT1.PRE"},
        {"c:/shows/act2.ses", "/home/op/shows/act2.ses"},
        {"D:ACT3.Pre", "/home/op/shows/ACT3.Pre"},
        {"ACT1.SES", "/home/op/shows/ACT1.SES"},
        {"SHOWS\\SUB\\ACT1.SES", "/home/op/shows/ACT1.SES"},
        {"/home/op/shows/ACT1.SES", "/home/op/shows/ACT1.SES"},
        {"/home/op/shows/./sub/ACT1.SES", "/home/op/shows/ACT1.SES"},
        {"C:\\_SESSION.SES", Folders.WorkingSession},
        {"C:\\PROGRAM\\_session.pre", Folders.WorkingPresets},
        {"/tmp/far/away/_SESSION.SES", ""}, // an absolute path outside stays refused
        {"CONSOLE.SES", "/home/op/shows/CONSOLE.SES"},
        {"COM10.SES", "/home/op/shows/COM10.SES"},
        {"my show.ses", "/home/op/shows/my show.ses"},
    };
    // CONSOLE.SES and COM10.SES map here while CON.SES and Com1.SES are refused below, so the
    // reserved device check must match the whole stem and not a prefix of it.
    for (const auto& c : cases) {
        // value_or turns a refusal of a name that should map into a readable mismatch rather than
        // an exception from value().
        const std::optional<std::string> local = ConfinePeerName(c.Name, Folders);
        if (c.Local.empty())
            EXPECT_FALSE(local) << c.Name;
        else
            EXPECT_EQ(local.value_or("(refused)"), c.Local) << c.Name;
    }
}

TEST(PeerFileNames, RefusesHostileNames)
{
    using namespace std::string_literals;
    // The list covers climbing out with "..", absolute paths outside the folder or naming the
    // folder itself, UNC and device namespace prefixes, reserved device stems in any case or with
    // a further dot, control bytes, and extensions that are wrong, trailing or missing. It also
    // covers an empty stem, a stream suffix, and wildcard or pipe characters. The embedded NUL
    // entry is built with the s literal so the string keeps the bytes after the NUL.
    const std::string hostile[] = {
        "",
        "..",
        "../ACT1.SES",
        "C:\\SHOWS\\..\\..\\ACT1.SES",
        "/home/op/shows/../.ssh/ACT1.SES",
        "sub/../../ACT1.SES",
        "/etc/ACT1.SES",
        "/home/op/showsX/ACT1.SES",
        "/home/op/ACT1.SES",
        "/home/op/shows",
        "\\\\server\\share\\ACT1.SES",
        "\\\\?\\C:\\ACT1.SES",
        "\\\\.\\COM1",
        "//server/ACT1.SES",
        "CON.SES",
        "C:\\SHOWS\\nul.pre",
        "aux.ses",
        "Com1.SES",
        "LPT1.pre",
        "prn.x.ses",
        "CONOUT$.SES",
        "ACT1.SES\0.txt"s,
        "ACT\x01.SES",
        "ACT1\n.SES",
        "ACT\x7f.SES",
        "ACT1.SES.txt",
        "ACT1.SES ",
        "ACT1.SES.",
        "ACT1.ini",
        "ACT1",
        ".ses",
        "C:\\SHOWS\\.PRE",
        "ACT1.SES:stream.ses",
        "C:\\SHOWS\\",
        "ACT?.SES",
        "a|b.SES",
    };
    for (const std::string& name : hostile) EXPECT_FALSE(ConfinePeerName(name, Folders)) << name;
}

// The presets of a show take the session's name and letter case, on a console's
// disk and here alike, so that a show never has two preset files.
TEST(PeerFileNames, PresetsTakeTheSessionsBaseNameAndCase)
{
    // Only the last extension is replaced, and earlier dots in the name stay. ".PRE" comes only
    // after an all upper-case "SES". "Ses", "ses" or no extension at all give ".pre", so "ACT1"
    // gains ".pre". The path before the base name is kept as given, Windows separators included.
    const struct {
        const char* Session;
        const char* Presets;
    } cases[] = {
        {"/home/op/shows/ACT1.SES", "/home/op/shows/ACT1.PRE"},
        {"/home/op/shows/act1.ses", "/home/op/shows/act1.pre"},
        {"/home/op/shows/Act1.Ses", "/home/op/shows/Act1.pre"},
        {"C:\\SHOWS\\ACT1.SES", "C:\\SHOWS\\ACT1.PRE"},
        {"/home/op/shows/my.session.SES", "/home/op/shows/my.session.PRE"},
        {"/home/op/shows/ACT1", "/home/op/shows/ACT1.pre"},
    };
    for (const auto& c : cases) EXPECT_EQ(PeerPresetPath(c.Session), c.Presets) << c.Session;
}

} // namespace
} // namespace k7
