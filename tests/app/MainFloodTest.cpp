// A peer that opens connections to the editor without end, on loopback: the
// editor keeps saving, mirroring its console and accepting a new one, shows no
// box, and has its descriptors back once the peer lets go. And a save that
// finds no file handles left says so and keeps the show modified.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ConsoleSimulator.h"
#include "app/ConsoleLink.h"
#include "app/Main.h"
#include "session/DemoShow.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "support/EditorAndConsole.h"
#include "util/FileIO.h"

namespace k7::test {
namespace {

int OpenDescriptors() { return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size()); }

// The soft limit on open descriptors, lowered for a test and put back after it.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }

private:
    rlimit old_{};
};

// A child process that opens `perAddress` idle connections to the link port
// from each of `addresses` loopback addresses starting at 127.0.0.10 (closing
// each at once when `churn`), says so on a pipe, and closes them all and ends
// when its pipe is closed.
class Flood {
public:
    Flood(int port, int addresses, int perAddress, bool churn = false)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            rlimit all{};
            ::getrlimit(RLIMIT_NOFILE, &all);
            all.rlim_cur = all.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &all);
            for (int a = 0; a < addresses; ++a) {
                for (int i = 0; i < perAddress; ++i) {
                    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in from{}, to{};
                    from.sin_family = to.sin_family = AF_INET;
                    from.sin_addr.s_addr = htonl(0x7F00000A + static_cast<uint32_t>(a));
                    to.sin_addr.s_addr = htonl(0x7F000002);
                    to.sin_port = htons(static_cast<uint16_t>(port));
                    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                        ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
                        ::_exit(1);
                    if (churn) ::close(s);
                }
            }
            char c = 1;
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1); // returns when the test closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        ready_ = ready[0];
        release_ = release[1];
        ::fcntl(ready_, F_SETFL, O_NONBLOCK);
    }
    ~Flood() { Release(); }
    // All connections are open (the editor's event loop must run meanwhile).
    bool Ready()
    {
        char c = 0;
        return ::read(ready_, &c, 1) == 1 || opened_;
    }
    bool Open()
    {
        opened_ = opened_ || WaitFor([&] { return Ready(); }, 30000);
        return opened_;
    }
    void Release()
    {
        if (pid_ <= 0) return;
        ::close(release_);
        ::close(ready_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int ready_ = -1, release_ = -1;
    bool opened_ = false;
};

bool AnyMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return true;
    return false;
}

class MainFloodTest : public EditorAndConsole {
protected:
    void Start()
    {
        ConsoleOptions o;
        const QString show = QString::fromStdString(
            WriteDemoShow(home_.filePath(QStringLiteral("editor")).toStdString()).Session.string());
        o.ShowFile =
            QString::fromStdString(WriteDemoShow((disk_ + QStringLiteral("/SHOWS")).toStdString()).Session.string());
        o.SessionPath = show;
        EditorAndConsole::Start(show, o);
    }
    ConsoleLink& Link() { return dynamic_cast<ConsoleLink&>(window_->Link()); }
    // True once both sides mirror: the console sends its own edits only then.
    bool GoOnline()
    {
        window_->ActionNamed("ConsoleOnlineItem")->trigger();
        WaitFor([&] { return Link().MirrorMatched(); });
        window_->Idle();
        return Link().Mirroring() && WaitFor([&] { return console_->Router().Mirroring(); });
    }
    void Do(ConsoleSimulator& console, const QString& line)
    {
        QString error;
        const auto actions = ParseConsoleScript(QStringLiteral("0 ") + line, &error);
        ASSERT_EQ(actions.size(), 1u) << error.toStdString();
        console.Perform(actions[0]);
    }
};

TEST_F(MainFloodTest, FloodPastTheDescriptorLimitLeavesSavingMirroringAndNewConsolesAndGivesItsDescriptorsBack)
{
    // The link takes its share of these; the flood opens far more than all of them.
    DescriptorLimit limit(256);
    Start();
    ASSERT_TRUE(GoOnline());
    const int before = OpenDescriptors();

    Flood flood(endpoint_.TcpPort, 100, 4);
    ASSERT_TRUE(flood.Open());
    EXPECT_LE(Link().Router().StreamCount(), Link().Router().Limits().UnidentifiedStreams + 1);
    EXPECT_LT(OpenDescriptors(), 256 - ReservedDescriptors);

    // The mirrored console's edit comes through.
    Do(*console_, QStringLiteral("name 2 Through the flood"));
    ASSERT_TRUE(WaitFor([&] { return GetCue(window_->CurrentShowRef(), 2)->Name == "Through the flood"; }));
    // A new console is accepted. The last of the flood may still be coming in
    // (connections that found the listen queue full are retried by the system,
    // seconds later) and take the places of those that did not say hello in
    // time; the console gets one once those in turn are overdue.
    ConsoleOptions o;
    o.Endpoint = endpoint_;
    o.Endpoint.Address = QStringLiteral("127.0.0.4");
    o.Name = QStringLiteral("Second");
    o.Disk = home_.filePath(QStringLiteral("second"));
    o.Verbose = false;
    auto second = std::make_unique<ConsoleSimulator>(o);
    second->Finished = [] {};
    ASSERT_EQ(second->Start(), QString());
    EXPECT_TRUE(WaitFor(
        [&] {
            const NetConnection* c =
                Link().Router().Connections().ConnectionAt(Link().Router().Connections().FindConnection(0x7F000004));
            return c && c->Name == "Second";
        },
        60000));
    // The modified show is saved.
    ASSERT_TRUE(window_->SessionModified());
    window_->FileSave(true);
    EXPECT_FALSE(window_->SessionModified());
    Show saved;
    (void)LoadSession(saved, window_->SessionFilename().toStdString());
    EXPECT_EQ(GetCue(saved, 2)->Name, "Through the flood");
    EXPECT_FALSE(AnyMessageBox());

    second.reset();
    flood.Release();
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() <= before; }, 60000))
        << OpenDescriptors() << " descriptors open, " << before << " before the flood";

    // Connections opened and closed as fast as they go leave nothing behind either.
    Flood churn(endpoint_.TcpPort, 100, 3, true);
    ASSERT_TRUE(churn.Open());
    churn.Release();
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() <= before; }, 60000))
        << OpenDescriptors() << " descriptors open, " << before << " before the flood";
    Do(*console_, QStringLiteral("name 3 After the flood"));
    EXPECT_TRUE(WaitFor([&] { return GetCue(window_->CurrentShowRef(), 3)->Name == "After the flood"; }));
}

TEST_F(MainFloodTest, SaveWithNoFileHandlesLeftSaysSoAndKeepsTheShowModified)
{
    Start();
    ASSERT_TRUE(GoOnline());
    Do(*console_, QStringLiteral("name 2 Unsaved"));
    ASSERT_TRUE(WaitFor([&] { return window_->SessionModified(); }));
    const Bytes before = ReadWholeFile(window_->SessionFilename().toStdString());
    // The system runs out of handles as the files are put in place.
    SetBeforeCommitHook([] { throw FileError("Cannot write in the folder: no handles", EMFILE); });
    std::string error;
    try {
        window_->FileSave(true);
    } catch (const FileError& e) {
        error = e.what();
    }
    SetBeforeCommitHook(nullptr);
    EXPECT_EQ(error, QFileInfo(window_->SessionFilename()).fileName().toStdString() +
                         " was not saved: the system has no file handles left");
    EXPECT_TRUE(window_->SessionModified());
    EXPECT_EQ(ReadWholeFile(window_->SessionFilename().toStdString()), before);
    window_->FileSave(true);
    EXPECT_FALSE(window_->SessionModified());
}

} // namespace
} // namespace k7::test
