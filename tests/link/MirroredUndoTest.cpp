// Undo and redo while mirroring, end to end: an editor makes every kind of
// edit the history knows on the demo show, undoes and redoes it; whatever it
// sends goes through the real sender, the message framing and the real
// receiver onto a console's copy of the same show. After each step both shows
// must save to the same bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "edit/HistoryEdits.h"
#include "link/LinkStack.h"
#include "support/FakeLink.h"

namespace k7 {
namespace {

using test::DemoHistory;
using test::EditCase;
using test::FakeTransport;
using test::IdentityMessage;
using test::RecordingHost;

constexpr uint32_t EditorAddress = 0x7F000502;
constexpr uint32_t ConsoleAddress = 0x7F000503;

// One side of the link: a link stack on a fake transport that knows the other
// side as its connection 0, mirrored.
struct Side {
    RecordingHost Host;
    LinkStack Stack;
    FakeTransport& Transport;
    MessageRouter& Link;
    uint32_t PeerAddress;
    int Peer = -1;
    size_t Mark = 0;

    Side(uint32_t own, uint32_t peer, ShowReceiverHost* mirror, std::function<const Show*()> show)
        : Stack(std::make_unique<FakeTransport>(), own, {.Host = Host, .Mirror = mirror, .OpenShow = std::move(show)}),
          Transport(static_cast<FakeTransport&>(Stack.Transport())), Link(Stack.Router()), PeerAddress(peer)
    {}
    void Meet()
    {
        Receive(IdentityMessage(IdentityHello, ProtocolVersion, "Peer"));
        Peer = Link.Connections().FindConnection(PeerAddress);
        ASSERT_GE(Peer, 0);
        Link.SetMirroring(Peer, true);
        Link.SetMirroringOn();
    }
    void Receive(NetMessage m)
    {
        m.SetChecksum();
        Link.DispatchMessage(PeerAddress, m);
    }
    // What this side sent its peer since the last call.
    std::vector<NetMessage> Sent()
    {
        const std::vector<NetMessage> all = Transport.SentTo(PeerAddress);
        std::vector<NetMessage> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(Mark, all.size())), all.end());
        Mark = all.size();
        return fresh;
    }
};

// The console: its own copy of the show, applying what it receives.
struct Console : ShowReceiverHost {
    Side Wire{ConsoleAddress, EditorAddress, this, {}};
    DemoHistory Desk;
    NoClockViews TheClockViews;
    CueClock TheClock;
    std::vector<std::string> Log;

    Console()
    {
        Wire.Link.Log().SetSink([this](const std::string& line) { Log.push_back(line); });
        Wire.Meet();
    }
    EditContext& Edit() override { return Desk.Ctx; }
    std::string MirrorPath() const override { return "c:\\shows\\demo.ses"; }
    ClockViews& ClockWindows() override { return TheClockViews; }
    CueClock& Clock() override { return TheClock; }
    bool TakesMidiChannelNames() const override { return true; }
};

// The editor: the show with its history, sending through the real sender.
struct Editor {
    DemoHistory* Self = nullptr;
    Side Wire{EditorAddress, ConsoleAddress, nullptr, [this] { return Self ? &Self->TheShow : nullptr; }};
    DemoHistory Ed{&Wire.Stack.Sender()};

    Editor()
    {
        Self = &Ed;
        Wire.Meet();
    }
};

// Hands every show-data message the editor sent to the console. Returns how many.
size_t Pass(Editor& editor, Console& console)
{
    size_t count = 0;
    for (const NetMessage& m : editor.Wire.Sent()) {
        if (m.Type() == TypeLink) continue; // the link's own traffic (mirror switch, lists)
        console.Wire.Receive(m);
        ++count;
    }
    return count;
}

// Both shows save to the same bytes; otherwise where they part.
::testing::AssertionResult SameFiles(const Bytes& console, const Bytes& editor)
{
    if (console == editor) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < console.size() && at < editor.size() && console[at] == editor[at]) ++at;
    return ::testing::AssertionFailure() << "the console's files (" << console.size()
                                         << " bytes) differ from the editor's (" << editor.size()
                                         << " bytes) from byte " << at;
}

std::string Ignored(const Console& console)
{
    std::string lines;
    for (const std::string& line : console.Log)
        if (line.rfind("ignored ", 0) == 0) lines += line + "\n";
    return lines;
}

// Where the console does not reach the editor's state, as "edit: stage", and
// why: a console does not act on a cue's colours (it keeps its own) and is
// never told of channel sets. An alias a console makes is made from its own
// live values, at its own time, in a preset map it finds or adds: no message
// carries an alias's stored values or the preset maps, so an undo that brings
// back a deleted alias, or takes back a new one, leaves the console's alias
// or maps as it made them.
const std::set<std::string> KnownDivergences = {
    "colours: edit",
    "colours: redo",
    "sets: edit",
    "sets: redo",
    "alias created: redo",
    "alias created: undo",
    "alias renamed and deleted: redo",
    "alias renamed and deleted: undo",
};

bool Diverges(const EditCase& c)
{
    for (const char* stage : {": edit", ": undo", ": redo"})
        if (KnownDivergences.count(c.What + std::string(stage))) return true;
    return false;
}

TEST(MirroredUndo, EveryKindOfEditUndoesAndRedoesOnTheConsoleToTheSameBytes)
{
    std::set<std::string> diverged;
    const auto check = [&](const EditCase& c, const char* stage, const Console& console, const Bytes& editor) {
        const ::testing::AssertionResult same = SameFiles(console.Desk.Saved(), editor);
        if (!same) diverged.insert(std::string(c.What) + ": " + stage);
        if (!KnownDivergences.count(std::string(c.What) + ": " + stage)) {
            EXPECT_TRUE(same) << c.What << ", " << stage;
        }
    };
    for (const EditCase& c : test::Edits) {
        SCOPED_TRACE(c.What);
        Editor editor;
        Console console;
        Pass(editor, console);
        ASSERT_TRUE(SameFiles(console.Desk.Saved(), editor.Ed.Saved()));
        const Bytes saved = editor.Ed.Saved();

        c.Edit(editor.Ed);
        ASSERT_TRUE(editor.Ed.History.Commit(editor.Ed.TheShow));
        Pass(editor, console);
        const Bytes edited = editor.Ed.Saved();
        ASSERT_NE(edited, saved);
        check(c, "edit", console, edited);

        ASSERT_TRUE(editor.Ed.History.Undo(editor.Ed.Ctx));
        Pass(editor, console);
        ASSERT_EQ(editor.Ed.Saved(), saved);
        check(c, "undo", console, saved);

        ASSERT_TRUE(editor.Ed.History.Redo(editor.Ed.Ctx));
        Pass(editor, console);
        ASSERT_EQ(editor.Ed.Saved(), edited);
        check(c, "redo", console, edited);
        EXPECT_EQ(Ignored(console), "");
    }
    std::string all;
    for (const std::string& d : diverged) all += "    \"" + d + "\",\n";
    EXPECT_EQ(diverged, KnownDivergences) << "now diverging:\n" << all;
}

// The edits the console follows in one history: undone step by step to the
// start and redone to the end, the console following each step.
TEST(MirroredUndo, AChainOfEditsUndoesOnTheConsoleStepByStep)
{
    Editor editor;
    Console console;
    Pass(editor, console);
    std::vector<Bytes> states{editor.Ed.Saved()};
    std::vector<std::string> names{"start"};
    for (const EditCase& c : test::Edits) {
        if (Diverges(c)) continue;
        c.Edit(editor.Ed);
        if (!editor.Ed.History.Commit(editor.Ed.TheShow)) continue;
        states.push_back(editor.Ed.Saved());
        names.push_back(c.What);
        Pass(editor, console);
        ASSERT_TRUE(SameFiles(console.Desk.Saved(), states.back())) << c.What;
    }
    for (size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_TRUE(editor.Ed.History.Undo(editor.Ed.Ctx));
        Pass(editor, console);
        ASSERT_TRUE(SameFiles(console.Desk.Saved(), states[k])) << "after undoing " << names[k + 1];
    }
    for (size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(editor.Ed.History.Redo(editor.Ed.Ctx));
        Pass(editor, console);
        ASSERT_TRUE(SameFiles(console.Desk.Saved(), states[k])) << "after redoing " << names[k];
    }
    EXPECT_EQ(Ignored(console), "");
}

} // namespace
} // namespace k7
