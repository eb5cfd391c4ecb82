// The editor against a console that sends what the editor cannot use, and goes
// while the editor tells the user about it: the report waits until the link's
// event is over, and the console going meanwhile costs nothing (the sanitizers
// watch for freed sockets).
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "ConsoleSimulator.h"
#include "app/ConsoleLink.h"
#include "app/Main.h"
#include "app/UserMessages.h"
#include "session/Container.h"
#include "session/DemoShow.h"
#include "session/SessionFile.h"
#include "support/EditorAndConsole.h"
#include "util/FileIO.h"

namespace k7::test {
namespace {

// The demo show with a section damaged: it loads, with a report of the damage.
Bytes DamagedShow(const std::filesystem::path& folder)
{
    Bytes file = ReadWholeFile(WriteDemoShow(folder).Session);
    const FileHeader header = ReadHeader(file);
    const size_t at = header.Offset(*FindSection(header, TagConsole));
    std::fill_n(file.begin() + static_cast<ptrdiff_t>(at) + 2011, 8, uint8_t{0xFF});
    return file;
}

// A console whose working session, the file it sends, is damaged.
class DamagingConsole : public ConsoleSimulator {
public:
    using ConsoleSimulator::ConsoleSimulator;
    Bytes Damaged;
    void PrepareWorkingSession() override { WriteFileAtomic(Folders().WorkingSession, Damaged); }
};

class LinkSafetyTest : public EditorAndConsole {
protected:
    LinkSafetyTest()
    {
        editorAddress_ = QStringLiteral("127.0.31.1");
        consoleAddress_ = QStringLiteral("127.0.31.2");
        ports_ = {43110, 43139};
    }
    ConsoleLink& Link() { return dynamic_cast<ConsoleLink&>(window_->Link()); }
};

// Sync From a console whose show is damaged: the editor loads what it can read
// and reports the damage in a box. The box opens once the console's message has
// been handled, and the console going while the box is up (before OK is
// clicked, or only after) ends its connection and nothing else.
TEST_F(LinkSafetyTest, LoadFailureFromTheLinkIsReportedAfterTheMessageAndTheConsoleMayGoMeanwhile)
{
    for (const bool goneBeforeOk : {true, false}) {
        SCOPED_TRACE(goneBeforeOk ? "the console goes while the box is up" : "the console goes after OK");
        const Bytes damaged = DamagedShow((home_.path() + QStringLiteral("/console/SHOWS")).toStdString());
        makeConsole_ = [damaged](const ConsoleOptions& o) {
            auto console = std::make_unique<DamagingConsole>(o);
            console->Damaged = damaged;
            return console;
        };
        ConsoleOptions o;
        o.ShowFile = home_.path() + QStringLiteral("/console/SHOWS/DEMO.SES");
        Start({}, o);
        std::vector<std::string> said;
        SetUserMessageHook([&](const std::string& text) { said.push_back(text); });

        // Each box is looked at when it opens: whether the link was handling an
        // event then, and what it says; the console goes, the event loop runs
        // for a while with the box up, and OK is clicked.
        std::vector<QString> boxes;
        bool insideLink = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || (!boxes.empty() && boxes.back() == box->text())) return;
            boxes.push_back(box->text());
            insideLink = insideLink || Link().HandlingLinkEvent();
            if (goneBeforeOk) {
                console_.reset();
                WaitFor([&] { return !window_->Link().LinkConnected(); }, 3000);
            }
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();

        window_->ActionNamed("FileSyncFromItem")->trigger();
        ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }, 10000));
        if (!goneBeforeOk) console_.reset();
        ASSERT_TRUE(WaitFor([&] { return !window_->Link().LinkConnected(); }));
        WaitFor([] { return false; }, 300); // whatever the close brings is handled

        EXPECT_FALSE(insideLink);
        EXPECT_NE(boxes.front().indexOf(QStringLiteral("is damaged")), -1) << boxes.front().toStdString();
        EXPECT_EQ(window_->SessionFilename(), window_->Paths().WorkingSessionPath());
        EXPECT_EQ(std::count(said.begin(), said.end(), "Desk has disconnected"), 1);
        EXPECT_FALSE(Link().Transfer().Running());
        window_.reset();
        console_.reset();
    }
}

} // namespace
} // namespace k7::test
