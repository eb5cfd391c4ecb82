// The edit layer's link sender on the console link: every change an edit
// operation hands over becomes one message for the mirrored connections.
// The editor and the console simulator send through the same object.
#pragma once
#include <functional>

#include "edit/EditContext.h"
#include "link/MessageRouting.h"

namespace k7 {

struct Show;

// A cue parameter as the edit layer sends it (type 2): a value for cue `cue`,
// or a text (a name, notes) for the cue or list entry `index`.
NetMessage CueValueMessage(int code, int param, int cue, std::int32_t value);
NetMessage CueTextMessage(int code, int param, int index, const std::string& text);

class ShowSender : public LinkSender {
public:
    // `show` gives the open show (for the MIDI entries sent by index); none: no show.
    ShowSender(MessageRouter& link, std::function<const Show*()> show);

    bool Mirroring() const override { return link_.Mirroring(); }
    void SendCueValue(int code, int param, int cue, std::int32_t value) override;
    void SendCueText(int code, int param, int index, const std::string& text) override;
    void SendMIDIEntry(int action, int index) override;
    void SendMIDIChannelName(int n) override;
    void SendPresetChange(int action, int library, int index, ChannelId channel) override;
    void SendChannelName(const ChannelEntry& entry) override;
    void SendCueChannelFlag(int cue, ParameterKey key, int value) override;
    void SendCueChannelEntry(int cue, const CueChannelRecord& record) override;
    void SendCueRequestAnswer(int connection, int cue) override;
    void LogLine(const std::string& line) override { link_.Log().Add(line); }
    // A whole cue (`CueChannelData` id 0), as a console sends it after an edit of its own.
    void SendWholeCue(int cue) override;

private:
    MessageRouter& link_;
    std::function<const Show*()> show_;
};

} // namespace k7
