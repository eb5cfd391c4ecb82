// Console folders written on the fly, and fakes for what the configuration utility asks of
// the machine and the user.
#pragma once
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/Platform.h"
#include "support/TempFolder.h"

namespace k7::test {

namespace fs = std::filesystem;

// Binary mode keeps the "\r\n" line ends of the console files byte for byte on disk. If the path
// cannot be opened, nothing is written and nothing is reported.
inline void WriteText(const fs::path& p, const std::string& text)
{
    std::ofstream f(p, std::ios::binary);
    f << text;
}

inline std::string ReadText(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every file of a folder with its contents, for "nothing was written" checks.
inline std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.emplace_back(e.path().filename().string(), ReadText(e.path()));
    // Sorting by name, then by contents, makes two snapshots comparable whatever order the
    // directory iterator yields. Only the top level of the folder is read.
    std::sort(files.begin(), files.end());
    return files;
}

// A boot script as consoles keep it: the DSP slave anchor, one blank line after it, an FX entry,
// the MADI entries for one card and the optical word.
inline std::string SampleBootScript(const std::string& opticalWord = "00002003")
{
    // With the default word, the utility tests expect Start to read optical ID 20 with port 1 on.
    // Tests pass other words to spell out what a rewritten script must equal.
    return "; DSP boot\r\n"
           "0 r 0x00000000\r\n"
           "0 d 0x00000100 master.bin\r\n"
           "0 p 1 110\r\n"
           "0 d 0x00000200 slave.bin\r\n"
           "0 p 1 110\r\n"
           "\r\n"
           "0 d 0x00000304 fx.bin\r\n"
           "0 p 1 110\r\n"
           "0 d 0x00000611 dmadi_oc.bit\r\n"
           "0 p 1 110\r\n"
           "0 d 0x00000612 dmadi.bin\r\n"
           "0 p 1 110\r\n"
           "0 w 2 0x00001600\r\n"
           "0 w 2 0x" +
           opticalWord +
           "\r\n"
           "0 w 2 0x00000708\r\n"
           "0 w 2 0x00000001\r\n"
           "\r\n"
           "0 x\r\n";
}

// One recorded StartProgram call: the program path, its argument list and the working folder it
// would run in.
struct StartedProgram {
    fs::path Program;
    std::vector<std::string> Args;
    fs::path Folder;
};

// Each action is recorded instead of done and reports success, so tests read back what the utility
// asked the machine for.
class FakePlatform : public ConfigPlatform {
public:
    bool StartProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder) override
    {
        Started.push_back({program, args, folder});
        return true;
    }
    bool OpenInTextEditor(const fs::path& file) override
    {
        Edited.push_back(file);
        return true;
    }
    bool OpenNetworkSettings() override
    {
        ++NetworkPanels;
        return true;
    }
    // Pauses are summed rather than slept, so a test can compare the total with the settle time
    // the utility must wait.
    void Pause(int ms) override { PausedMs += ms; }
    std::optional<std::array<uint8_t, 4>> LocalAddress() override { return Address; }

    std::vector<StartedProgram> Started;
    std::vector<fs::path> Edited;
    int NetworkPanels = 0;
    int PausedMs = 0;
    std::optional<std::array<uint8_t, 4>> Address = std::array<uint8_t, 4>{127, 0, 0, 2};
};

// The server is modelled as one Running flag. AskToClose counts the request and clears the flag
// unless ClosesWhenAsked is false. WaitUntilClosed only records the timeout and reports the flag,
// with no real waiting.
class FakeSurfaceServer : public SurfaceServer {
public:
    bool IsRunning() override { return Running; }
    void AskToClose() override
    {
        ++CloseRequests;
        if (ClosesWhenAsked) Running = false;
    }
    bool WaitUntilClosed(int ms) override
    {
        WaitedMs = ms;
        return !Running;
    }
    bool Running = false;
    bool ClosesWhenAsked = true;
    int CloseRequests = 0;
    int WaitedMs = 0;
};

// Keeps every text shown or asked, in order, and answers each yes/no question with Answer, which a
// test may change between calls.
class RecordingUser : public ConfigUser {
public:
    void ShowMessage(std::string_view text) override { Messages.emplace_back(text); }
    void ShowError(std::string_view text) override { Errors.emplace_back(text); }
    bool AskYesNo(std::string_view text) override
    {
        Questions.emplace_back(text);
        return Answer;
    }
    std::vector<std::string> Messages, Errors, Questions;
    bool Answer = true;
};

} // namespace k7::test
