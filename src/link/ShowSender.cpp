/*
 * Turns each change the edit layer reports into one link message and hands it to the router's
 * SendMessage. Cue parameter messages carry the code and param in the header, a 16-bit cue or list
 * index at byte 8 and any payload from byte 10. Cue channel data messages carry a key as their id
 * and the cue at byte 8. The MIDI entry, MIDI channel name and whole-cue senders read the show
 * through the `show` callback when they send. Without a show, the channel name and whole cue are
 * not sent, and neither is a MIDI insert or replace.
 */
#include "link/ShowSender.h"

#include "edit/ProtocolNumbers.h"
#include "link/CueParameterReceiver.h"
#include "link/WholeCue.h"
#include "show/Show.h"

namespace k7 {

namespace {

// Section and item parts of the key that marks a channel attribute message as a channel name (see
// SendChannelName).
constexpr uint8_t ChannelNameItem = 245;
constexpr uint8_t ChannelNameSection = 1;

// The payload length counts the 2-byte cue number plus `payload` bytes that start at byte 10;
// callers fill those bytes themselves.
NetMessage CueDataMessage(int32_t id, int cue, int payload)
{
    NetMessage m = MakeMessage(TypeCueChannelData, 2 + payload);
    m.SetId(id);
    PutMessageU16(m, 8, static_cast<uint16_t>(cue));
    return m;
}

} // namespace

NetMessage CueValueMessage(int code, int param, int cue, std::int32_t value)
{
    // Payload of 6: the 2-byte cue, then the value as its unsigned 32-bit pattern, so a negative
    // value keeps its bits through the cast.
    NetMessage m = MakeMessage(TypeCueParameter, 6);
    m.SetParam(static_cast<int16_t>(param));
    m.SetCode(static_cast<uint16_t>(code));
    PutMessageU16(m, 8, static_cast<uint16_t>(cue));
    PutMessageU32(m, 10, static_cast<uint32_t>(value));
    return m;
}

NetMessage CueTextMessage(int code, int param, int index, const std::string& text)
{
    // Length is the 2-byte index, the text's bytes and two more, e.g. "Blue" gives 2 + 4 + 2 = 8.
    NetMessage m = MakeMessage(TypeCueParameter, 2 + static_cast<int>(text.size()) + 2);
    m.SetParam(static_cast<int16_t>(param));
    m.SetCode(static_cast<uint16_t>(code));
    PutMessageU16(m, 8, static_cast<uint16_t>(index));
    PutMessageText(m, 10, text);
    return m;
}

ShowSender::ShowSender(MessageRouter& link, std::function<const Show*()> show) : link_(link), show_(std::move(show)) {}

void ShowSender::SendCueValue(int code, int param, int cue, std::int32_t value)
{
    link_.SendMessage(CueValueMessage(code, param, cue, value));
}

void ShowSender::SendCueText(int code, int param, int index, const std::string& text)
{
    link_.SendMessage(CueTextMessage(code, param, index, text));
}

void ShowSender::SendMIDIEntry(int action, int index)
{
    const Show* show = show_();
    // A delete needs no entry, so a failed lookup stops only insert and replace, which send the
    // entry's header and data.
    const MIDIEntry* entry = show ? GetEntry(*show, index) : nullptr;
    if (action == MidiInsert || action == MidiReplace) {
        if (!entry) return;
        // The header goes as a copy, so the show's entry is untouched; the copy has its map count
        // cleared and ValueCount set to the number of data elements sent.
        SnapshotHeader header = entry->Header;
        header.MapId = 0xFFFF;
        header.MapCount = 0;
        header.ValueCount = static_cast<uint16_t>(entry->Data.size());
        // Payload: the 2-byte index, the header at byte 10, and the data straight after the
        // header.
        NetMessage m = MakeMessage(TypeCueParameter, 2 + static_cast<int>(SnapshotHeader::Size + entry->Data.size()));
        m.SetParam(static_cast<int16_t>(action));
        m.SetCode(MidiEntryCode);
        PutMessageU16(m, 8, static_cast<uint16_t>(index));
        const auto h = header.ToBytes();
        std::copy(h.begin(), h.end(), m.Bytes().begin() + 10);
        std::copy(entry->Data.begin(), entry->Data.end(), m.Bytes().begin() + 10 + SnapshotHeader::Size);
        link_.SendMessage(std::move(m));
    } else if (action == MidiDelete) {
        // A delete carries only the index of the entry.
        NetMessage m = MakeMessage(TypeCueParameter, 2);
        m.SetParam(static_cast<int16_t>(action));
        m.SetCode(MidiEntryCode);
        PutMessageU16(m, 8, static_cast<uint16_t>(index));
        link_.SendMessage(std::move(m));
    }
    // A rename goes as its name only, as does the name of a new entry. An
    // entry's second text (which the console keeps, as its files do) follows
    // the name's terminator when there is one; a receiver that reads only the
    // name passes over it.
    if ((action == MidiInsert || action == MidiRename) && entry && !(entry->Name.empty() && entry->SecondText.empty()))
        SendCueText(MidiEntryCode, MidiRename, index,
                    entry->SecondText.empty() ? entry->Name : entry->Name + '\0' + entry->SecondText);
}

void ShowSender::SendMIDIChannelName(int n)
{
    const Show* show = show_();
    // `n` is 1-based: channel n's bytes start at (n - 1) * EntrySize, e.g. n = 3 starts at 2 *
    // EntrySize; n outside 1..Count sends nothing.
    if (!show || n < 1 || n > MIDIChannelNameTable::Count) return;
    constexpr int Size = static_cast<int>(MIDIChannelNameTable::EntrySize);
    NetMessage m = MakeMessage(TypeCueParameter, 2 + Size);
    m.SetParam(0);
    m.SetCode(MidiChannelNameCode);
    PutMessageU16(m, 8, static_cast<uint16_t>(n));
    const auto* entry = show->MidiChannelNames.Bytes.data() + static_cast<size_t>((n - 1) * Size);
    std::copy(entry, entry + Size, m.Bytes().begin() + 10);
    link_.SendMessage(std::move(m));
}

void ShowSender::SendPresetChange(int action, int library, int index, ChannelId channel)
{
    // The library is folded into the code as PresetCodeBase + library; the index goes at byte 8
    // and the channel at byte 10.
    NetMessage m = MakeMessage(TypeCueParameter, 4);
    m.SetParam(static_cast<int16_t>(action));
    m.SetCode(static_cast<uint16_t>(PresetCodeBase + library));
    PutMessageU16(m, 8, static_cast<uint16_t>(index));
    PutMessageU16(m, 10, channel);
    link_.SendMessage(std::move(m));
}

void ShowSender::SendChannelName(const ChannelEntry& entry)
{
    const std::string name = entry.Record.Name();
    // The name goes as text from byte 8, with two bytes beyond its length; the id is the channel's
    // key with the name section and item.
    NetMessage m = MakeMessage(TypeChannelAttribute, static_cast<int>(name.size()) + 2);
    m.SetId(static_cast<int32_t>(MakeKey(entry.Id(), ChannelNameSection, ChannelNameItem)));
    PutMessageText(m, 8, name);
    link_.SendMessage(std::move(m));
}

void ShowSender::SendCueChannelFlag(int cue, ParameterKey key, int value)
{
    // Payload of 2: the value, cut to 8 bits, is written into both bytes after the cue number.
    NetMessage m = CueDataMessage(static_cast<int32_t>(key), cue, 2);
    m.Bytes()[10] = static_cast<uint8_t>(value);
    m.Bytes()[11] = static_cast<uint8_t>(value);
    link_.SendMessage(std::move(m));
}

void ShowSender::SendCueChannelEntry(int cue, const CueChannelRecord& record)
{
    // The key is the record's id with section and item 0; the payload is the record's data as it
    // stands.
    NetMessage m =
        CueDataMessage(static_cast<int32_t>(MakeKey(record.Id(), 0, 0)), cue, static_cast<int>(record.Data.size()));
    std::copy(record.Data.begin(), record.Data.end(), m.Bytes().begin() + 10);
    link_.SendMessage(std::move(m));
}

void ShowSender::SendWholeCue(int cue)
{
    const Show* show = show_();
    // A negative cue or a missing cue or show sends nothing.
    const CueRecord* c = show && cue >= 0 ? GetCue(*show, cue) : nullptr;
    if (!c) return;
    const Bytes form = EncodeWholeCue(*show, *c);
    // A form that with its 2-byte cue number exceeds MaxPayloadLength is not sent, and neither is
    // its Locate To value.
    if (form.size() + 2 > static_cast<size_t>(MaxPayloadLength)) return;
    NetMessage m = CueDataMessage(0, cue, static_cast<int>(form.size()));
    std::copy(form.begin(), form.end(), m.Bytes().begin() + 10);
    link_.SendMessage(std::move(m));
    // The whole-cue form has no Locate To point (a receiver sets it to 0): a
    // cue that has one sends it after.
    if (c->Timing.LocateTo != 0)
        SendCueValue(CueParameterCode, ParamLocateTo, cue, static_cast<int32_t>(c->Timing.LocateTo));
}

} // namespace k7

namespace k7 {

// The answer is built by CueRequestAnswer for that connection and cue and sent through the link's
// SendMessage.
void ShowSender::SendCueRequestAnswer(int connection, int cue) { link_.SendMessage(CueRequestAnswer(connection, cue)); }

} // namespace k7
