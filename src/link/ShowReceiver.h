// The receiving side of mirroring: the mirror check a console asks for (or
// answers), and every show-data update a mirrored console sends, applied to
// the show through the show operations and shown through the views. Nothing
// received is sent back. Cue parameters and timecode go to their own
// receivers; file messages and the connection events go on to the next
// handlers (the session transfer).
//
// Every field is checked against the message's length and every index against
// the show's lists before it is used; a message that fails a check is ignored
// and logged in the link's diagnostic log.
#pragma once
#include <string>

#include "edit/EditContext.h"
#include "link/MessageRouting.h"
#include "link/PeerFileNames.h"
#include "link/TimecodeSource.h"
#include "util/UserText.h"

namespace k7 {

// What the receiver needs of the program around it.
class ShowReceiverHost {
public:
    virtual ~ShowReceiverHost() = default;
    // The open show with its views and user; received changes never go out
    // through its link.
    virtual EditContext& Edit() = 0;
    // The session's path as the consoles know it: `SessionFilename`, or the
    // console's own path of a show that came from (or went to) a console.
    virtual std::string MirrorPath() const = 0;
    virtual ClockViews& ClockWindows() = 0;
    virtual CueClock& Clock() = 0;
    // A message that may have changed the show was handled (applied or not):
    // the editor's undo history lets go of the steps it conflicts with.
    virtual void ShowDataReceived() {}
    // Whether MIDI channel names the peer sends are taken: a console takes the
    // editor's; the editor does not act on them.
    virtual bool TakesMidiChannelNames() const { return false; }
};

class ShowReceiver : public LinkHandlers {
public:
    // `next` gets the file messages and connection events (may be none).
    ShowReceiver(MessageRouter& link, ShowReceiverHost& host, LinkHandlers* next);

    // Sends the live-update state (`LiveUpdate`, `LiveUpdateRelative`) to the mirrored connections.
    void SendLiveUpdateState();

    // LinkHandlers
    void ConsoleFlag(int c, const NetMessage& m) override;
    void ChannelMove(int c, const NetMessage& m) override;
    void CueParameter(int c, const NetMessage& m) override;
    void PresetChange(int c, const NetMessage& m, int library) override;
    void MIDIEntryChange(int c, const NetMessage& m) override;
    void MIDIChannelName(int c, const NetMessage& m) override;
    void FileMessage(int c, const NetMessage& m) override;
    void MirrorRequest(int c, const NetMessage& m) override;
    void MirrorAnswer(int c, const NetMessage& m) override;
    void LiveValue(int c, const NetMessage& m) override;
    void ChannelAttribute(int c, const NetMessage& m) override;
    void CueChannelData(int c, const NetMessage& m) override;
    void LiveValueBlock(int c, const NetMessage& m) override;
    void TimecodeMessage(int c, const NetMessage& m) override;
    void LinkStatusReceived(int c) override;
    void ConnectionLost(int c, const std::string& why) override;
    void ConnectionReleased(int c) override;

    static constexpr const char* MatchedText = K7_TEXT_NOOP("k7::Link", "Now mirroring the console");
    static constexpr const char* MismatchText =
        K7_TEXT_NOOP("k7::Link", "Console is connected but not mirrored because sessions do not match");
    static constexpr const char* SyncRequiredText =
        K7_TEXT_NOOP("k7::Link", "Sync Session required - console structure has changed");

private:
    // Logs why a message is not applied.
    void Ignore(const NetMessage& m, const std::string& why);
    void MirrorChecked(int c, bool matched, bool sendState);
    // The outcome of a mirror check on the message strip and in the diagnostic
    // log; a mismatch names the device and what differs (`reason`).
    void ReportMirrorCheck(int c, const std::string& reason);
    void WholeCue(const NetMessage& m, int cue);

    MessageRouter& link_;
    ShowReceiverHost& host_;
    LinkHandlers none_;
    LinkHandlers& next_;
};

} // namespace k7
