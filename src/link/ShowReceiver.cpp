/*
 * Applies show-data messages from a connected console to the open show, acting as the router's
 * LinkHandlers. Each handler first checks the payload length and the indices it reads. A bad
 * message is dropped, with a line in the diagnostic log when the log is shown. A good one changes
 * the show held by host_.Edit(), then asks the views to refresh and marks the session modified.
 * The mirror request and answer compare the peer's structure signature, path and session name with
 * the open show, set the router's mirror flags and the connection's Mirrored field, reply, tell
 * the user and send the mirror list again. Cue parameters and timecode go to their own receivers;
 * file messages and connection events are passed on to next_.
 */
#include "link/ShowReceiver.h"

#include <algorithm>

#include "edit/ProtocolNumbers.h"
#include "link/CueParameterReceiver.h"
#include "link/ShowSender.h"
#include "link/WholeCue.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {

namespace {

// Tells the host, however the handler returns, that a show-data message was handled.
class AfterShowData {
public:
    explicit AfterShowData(ShowReceiverHost& host) : host_(host) {}
    // The destructor runs on every return path, including the early returns through Ignore, so the
    // host hears of each message even when it was refused.
    ~AfterShowData() { host_.ShowDataReceived(); }
    AfterShowData(const AfterShowData&) = delete;
    AfterShowData& operator=(const AfterShowData&) = delete;

private:
    ShowReceiverHost& host_;
};

constexpr int CueIndexSize = 2;
constexpr int ConsoleFlagPayload = 2;
constexpr int ChannelMovePayload = 8;
constexpr int ValuePayload = 2;
// The cue index is a u16 at offset 8, followed by one value byte at offset 10.
constexpr int CueValuePayload = 3; // cue index, value byte
constexpr int PresetPayload = 4;   // index, ChannelId
constexpr int AnswerPayload = 2;
// LiveValueBlock reads these items one after another from offset 8.
constexpr int LiveItemSize = 6; // i32 key, u16 value
// The flags are bits 0 to 15 of a u16 word.
constexpr int HighestConsoleFlag = 15;
constexpr size_t PresetChannelNameLength = 30;
constexpr size_t ChannelNameLength = 32;

// This guard must pass before any index into Snapshots.Cues is used.
bool CueInRange(const Show& show, int cue) { return cue >= 0 && cue < show.Snapshots.Count(); }

// The file name of a path as a console or this program writes it.
std::string FileNameOf(const std::string& path)
{
    // Both kinds of separator are split on because consoles send Windows paths:
    // "C:\SHOWS\ACT1.SES" gives "ACT1.SES", and a path with no separator comes back whole.
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The library of a preset message (0, 1, 2, 5 and 6 have lists), or none.
tPresets* MessageLibrary(Show& show, int library)
{
    // Any other library number gives nullptr, so PresetChange drops the message before
    // PresetLibrary is called.
    if (library != 0 && library != 1 && library != 2 && library != 5 && library != 6) return nullptr;
    return PresetLibrary(show, static_cast<uint8_t>(library));
}

// A preset of the channel named as the channel is now; its index, or -1.
int AddChannelPreset(Show& show, tPresets& library, ChannelId id)
{
    // Gives -1 when the show has no such channel. The new preset takes the channel's name, cut to
    // 32 bytes.
    const ChannelEntry* entry = FindChannel(show.Console, id);
    if (!entry) return -1;
    return AddPreset(show, library, *entry, entry->Record.Name().substr(0, ChannelNameLength));
}

} // namespace

// next_ binds to none_ when no handler is given, so the forwarding methods never need a null
// check.
ShowReceiver::ShowReceiver(MessageRouter& link, ShowReceiverHost& host, LinkHandlers* next)
    : link_(link), host_(host), next_(next ? *next : none_)
{}

void ShowReceiver::Ignore(const NetMessage& m, const std::string& why)
{
    // The message is dropped in either case; only the log line depends on whether the log is
    // shown.
    if (link_.Log().Shown()) link_.Log().Add("ignored " + MessageLogLine('R', m) + ": " + why);
}

// ------------------------------------------------------------ mirror check

void ShowReceiver::SendLiveUpdateState()
{
    const tSnapshots& s = host_.Edit().TheShow.Snapshots;
    // Two cue-value messages for the current cue are sent, carrying 255 for on and 0 for off.
    link_.SendMessage(CueValueMessage(CueParameterCode, ParamLiveUpdate, s.CurrentCue, s.LiveUpdate ? 255 : 0));
    link_.SendMessage(
        CueValueMessage(CueParameterCode, ParamLiveUpdateRelative, s.CurrentCue, s.LiveUpdateRelative ? 255 : 0));
}

void ShowReceiver::MirrorChecked(int c, bool matched, bool sendState)
{
    // The record may be missing; the router flags below are changed either way.
    NetConnection* rec = link_.Connections().ConnectionAt(c);
    if (matched) {
        if (rec) rec->Mirrored = true;
        if (sendState) SendLiveUpdateState();
        return;
    }
    // A mismatch turns mirroring off for the whole router, marks the sessions as differing and
    // releases this connection's hold on the timecode.
    link_.SetMirroringFlag(false);
    link_.SetSessionsDiffer(true);
    if (rec) rec->Mirrored = false;
    ReleaseTimecodeSource(host_.Clock(), c);
}

void ShowReceiver::MirrorRequest(int c, const NetMessage& m)
{
    constexpr int SignatureSize = static_cast<int>(tConsole::SignatureSize);
    // The payload holds a flag byte at offset 8, then the structure signature, then the path and
    // the session name as NUL-terminated texts.
    if (m.PayloadLength() < 1 + SignatureSize) return Ignore(m, "mirror request too short");
    EditContext& ctx = host_.Edit();
    const int flag = m.U8(8);
    const std::span<const uint8_t> signature = m.Payload().subspan(1, tConsole::SignatureSize);
    const int pathAt = 9 + SignatureSize;
    const std::string path = m.Text(pathAt);
    // The name begins one byte past the path's terminator: a 17-character path starting at P puts
    // the name at P+18.
    const std::string name = m.Text(pathAt + static_cast<int>(path.size()) + 1);
    // The flag is cleared first, so any failed check leaves it false.
    link_.SetMirrorMatched(false);
    const std::string own = host_.MirrorPath();
    std::string reason;
    // The checks run in order (structure, then path, then session name), and the first one that
    // differs supplies the reason. The peer's path is compared as it was sent, against the
    // lower-case form of this side's path.
    if (!ctx.TheShow.Console.SameStructure(signature))
        reason = UserText("k7::Link", ": structure differs: Sync Session required");
    else if (path != LowerCasePath(own)) {
        // The same file name in another folder: the whole paths say what differs.
        const bool sameName = LowerCasePath(FileNameOf(path)) == LowerCasePath(FileNameOf(own));
        // When the base names match, both whole paths are shown; otherwise only the file names
        // are. An unsaved show is described as "not saved".
        reason = FillArguments(UserText("k7::Link", " holds %1, this show is %2"),
                               {sameName ? path : FileNameOf(path), own.empty() ? UserText("k7::Link", "not saved")
                                                                    : sameName  ? own
                                                                                : FileNameOf(own)});
    } else if (name != ctx.TheShow.SessionName)
        reason = FillArguments(UserText("k7::Link", " holds the session \"%1\", this show is \"%2\""),
                               {name, ctx.TheShow.SessionName});
    const bool matched = reason.empty();
    if (matched) link_.SetMirrorMatched(true);
    // A flag of 0 asks this side to send its live-update state once the check matches.
    MirrorChecked(c, matched, flag == 0);
    NetMessage answer = MakeMessage(TypeFile, AnswerPayload);
    answer.SetSub(SubMirrorAnswer);
    // The flag goes in the high byte and the result in the low byte: flag 1 with a match gives
    // 0x0101, which is 257.
    PutMessageU16(answer, 8, static_cast<uint16_t>(flag * 256 + (matched ? 1 : 0)));
    // The answer goes only to the connection that asked.
    answer.SetLink(static_cast<uint8_t>(c));
    link_.SendMessage(std::move(answer));
    ReportMirrorCheck(c, reason);
    link_.SendMirrorList();
}

void ShowReceiver::MirrorAnswer(int c, const NetMessage& m)
{
    if (m.PayloadLength() < AnswerPayload) return Ignore(m, "mirror answer too short");
    const uint16_t v = m.U16(8);
    const bool matched = (v & 0xFF) != 0;
    const bool flag = (v >> 8) != 0;
    if (matched) {
        // Only the first matching answer applies MirrorChecked. Later matches only clear
        // SessionsDiffer.
        if (!link_.MirrorMatched()) {
            link_.SetMirrorMatched(true);
            MirrorChecked(c, true, flag);
        }
        link_.SetSessionsDiffer(false);
    } else {
        // A failing answer is always applied, whatever an earlier answer said.
        MirrorChecked(c, false, false);
    }
    // The answer says only whether the show matched; what differs is what this side can tell.
    std::string reason;
    const NetConnection* rec = link_.Connections().ConnectionAt(c);
    const std::string& own = host_.Edit().TheShow.SessionName;
    // The answer carries no reason, so one is built here: the session names when the record's name
    // is known and differs, otherwise a general call for Sync Session.
    if (!link_.MirrorMatched()) {
        if (rec && !rec->Session.empty() && rec->Session != own)
            reason = FillArguments(UserText("k7::Link", " holds the session \"%1\", this show is \"%2\""),
                                   {rec->Session, own});
        else
            reason = UserText("k7::Link", ": file or structure differs: Sync Session required");
    }
    ReportMirrorCheck(c, reason);
    link_.SendMirrorList();
}

void ShowReceiver::ReportMirrorCheck(int c, const std::string& reason)
{
    // The text shows a match unless the router's MirrorMatched is false. In that case it names the
    // connection, or "Console" when the record has no name.
    std::string text = UserText("k7::Link", MatchedText);
    if (!link_.MirrorMatched()) {
        const NetConnection* rec = link_.Connections().ConnectionAt(c);
        const std::string name = rec && !rec->Name.empty() ? rec->Name : UserText("k7::Link", "Console");
        text = UserText("k7::Link", MismatchText) + " - " + name + reason;
    }
    if (link_.Log().Shown()) link_.Log().Add(text);
    // The result goes on the message strip and, when the log is shown, into the log as well.
    host_.Edit().User.ShowUserMessage(text);
}

// ------------------------------------------------------ show-data updates

void ShowReceiver::ConsoleFlag(int, const NetMessage& m)
{
    if (m.PayloadLength() < ConsoleFlagPayload) return Ignore(m, "console flag too short");
    const int bit = m.U8(8);
    // Bits above 15 are dropped without a log line. Bit 3 with a nonzero value at offset 9 sets
    // 0x0008.
    if (bit > HighestConsoleFlag) return;
    uint16_t& flags = host_.Edit().TheShow.ConsoleFlags;
    if (m.U8(9) != 0)
        flags = static_cast<uint16_t>(flags | 1u << bit);
    else
        flags = static_cast<uint16_t>(flags & ~(1u << bit));
}

void ShowReceiver::ChannelMove(int, const NetMessage& m)
{
    // The guard is created before the checks, so the host is told even about a move that was
    // refused.
    const AfterShowData after(host_);
    if (m.PayloadLength() < ChannelMovePayload) return Ignore(m, "channel move too short");
    const int operation = m.Param();
    if (operation != MoveBlock && operation != ExchangeBlocks) return Ignore(m, "unknown channel move");
    EditContext& ctx = host_.Edit();
    tGroup* group = FindGroup(ctx.TheShow.Console, m.U8(8));
    if (!group) return Ignore(m, "no channels of that type");
    // The group type is the byte at offset 8, and offset 9 is not read. The first, last and target
    // channels follow as u16 values.
    const int first = m.U16(10), last = m.U16(12), target = m.U16(14);
    if (operation == MoveBlock)
        MoveChannelBlock(*group, first, last, target);
    else
        ExchangeChannelBlocks(*group, first, last, target);
    ctx.Views.RepaintChannelSets();
    ctx.Views.MarkChannelSelectorForRefresh();
    ctx.Views.SetSessionModified(true);
}

void ShowReceiver::LiveValue(int, const NetMessage& m)
{
    if (m.PayloadLength() < ValuePayload) return Ignore(m, "live value too short");
    // The key comes from the selector and the value is the u16 at offset 8.
    SetCueValue(host_.Edit().TheShow, -1, static_cast<ParameterKey>(m.Id()), m.U16(8));
}

void ShowReceiver::LiveValueBlock(int, const NetMessage& m)
{
    const AfterShowData after(host_);
    // An Id of 0 is always taken and an Id of 1 only while mirroring. Any other Id is dropped
    // without a log line.
    if (m.Id() != 0 && !(m.Id() == 1 && link_.Mirroring())) return;
    Show& show = host_.Edit().TheShow;
    bool tracked = false;
    // Whole items only: one cut short by the end of the message is not read.
    for (int at = MessageHeaderSize; at + LiveItemSize <= m.Length() - 2; at += LiveItemSize) {
        const ParameterKey key = m.U32(at);
        const int value = m.U16(at + 4);
        SetCueValue(show, -1, key, value);
        // With live update on, each value is also applied live, and the session is marked modified
        // once after the loop.
        if (show.Snapshots.LiveUpdate) {
            ApplyLiveValue(show, key, value);
            tracked = true;
        }
    }
    if (tracked) host_.Edit().Views.SetSessionModified(true);
}

void ShowReceiver::ChannelAttribute(int, const NetMessage& m)
{
    const AfterShowData after(host_);
    if (m.PayloadLength() < ValuePayload) return Ignore(m, "channel attribute too short");
    EditContext& ctx = host_.Edit();
    Show& show = ctx.TheShow;
    const ParameterKey key = static_cast<ParameterKey>(m.Id());
    const uint8_t item = KeyItem(key), section = KeySection(key);
    const uint16_t v = m.U16(8);
    if (ChannelEntry* entry = FindChannel(show.Console, KeyChannel(key))) {
        ChannelRecord& r = entry->Record;
        switch (item) {
        case AttrName: r.SetName(m.Text(8).substr(0, ChannelNameLength)); break;
        case AttrFirst:
        case AttrSecond:
        case AttrThird:
        case AttrFourth: r.SetAttribute(item, static_cast<int16_t>(v)); break;
        case AttrByte: r.SetAttr254(static_cast<uint8_t>(v)); break;
        case AttrHold: r.SetHeld(v != 0); break;
        // The section picks the operation on the list: 0 removes one copy of v, 1 replaces the
        // list with v alone, and 2 appends v. v is never added twice, and other sections change
        // nothing.
        case AttrList: {
            std::vector<uint16_t>& list = entry->Values;
            const bool present = std::find(list.begin(), list.end(), v) != list.end();
            if (section == 0 && present)
                list.erase(std::find(list.begin(), list.end(), v));
            else if (section == 1 && !present)
                list.assign(1, v);
            else if (section == 2 && !present)
                list.push_back(v);
            break;
        }
        // Unknown items still redraw the channel and mark the session modified.
        default: break;
        }
        ctx.Views.RedrawChannel(entry->Id());
        ctx.Views.MarkChannelSelectorForRefresh();
        ctx.Views.SetSessionModified(true);
    } else {
        Ignore(m, "no such channel");
    }
    // This runs even when the channel is unknown. The last argument is true only while every
    // console flag is clear.
    if (show.Snapshots.LiveUpdate && item < AttrByte) ApplyChannelAttribute(show, key, v, show.ConsoleFlags == 0);
}

void ShowReceiver::CueChannelData(int, const NetMessage& m)
{
    const AfterShowData after(host_);
    if (m.PayloadLength() < CueIndexSize) return Ignore(m, "cue data too short");
    EditContext& ctx = host_.Edit();
    const int cue = m.U16(8);
    if (!CueInRange(ctx.TheShow, cue)) return Ignore(m, "no such cue");
    const uint32_t id = static_cast<uint32_t>(m.Id());
    // A selector of 0 carries a whole cue.
    if (id == 0) return WholeCue(m, cue);
    // When the low 16 bits are nonzero, the message carries one value byte at offset 10. Otherwise
    // it carries a whole channel record, with the channel in the high 16 bits.
    if ((id & 0xFFFF) != 0) {
        if (m.PayloadLength() < CueValuePayload) return Ignore(m, "cue value too short");
        SetCueValue(ctx.TheShow, cue, id, m.U8(10));
    } else {
        // A channel record whole, its own length first.
        const int length = m.U16(10);
        // The record starts at offset 10 with its own u16 length and must end before the checksum:
        // a 14-byte payload allows a length of up to 12.
        if (length < 4 || CueIndexSize + length > m.PayloadLength()) return Ignore(m, "channel record does not fit");
        const auto at = m.Bytes().begin() + 10;
        CueChannelRecord record(Bytes(at, at + length));
        // The channel named in the selector overrides the one inside the record.
        if (record.Id() != static_cast<ChannelId>(id >> 16)) record.SetId(static_cast<ChannelId>(id >> 16));
        ReplaceCueChannelRecord(ctx.TheShow, cue, record);
    }
    ctx.Views.RefreshOthers(nullptr, cue + 1);
    ctx.Views.SetSessionModified(true);
}

void ShowReceiver::WholeCue(const NetMessage& m, int cue)
{
    EditContext& ctx = host_.Edit();
    Show& show = ctx.TheShow;
    std::string problem;
    // The cue is decoded from the payload after the cue index; problem names the part where the
    // data ran out.
    DecodedCue decoded = DecodeWholeCue(m.Payload().subspan(CueIndexSize), &problem);
    if (!decoded.Cue) return Ignore(m, "whole cue cut short at its " + problem);
    const SnapshotHeader& h = decoded.Cue->Header;
    // Every snapshot map the cue names must already exist. A missing one turns mirroring off for
    // all connections, asks the user to sync and leaves the cue unchanged.
    for (int id = h.MapId; id < h.MapId + h.MapCount; ++id) {
        if (GetMap(show.CueMaps, id)) continue;
        Ignore(m, "whole cue names snapshot map " + std::to_string(id));
        link_.SetMirroring(AllConnections, false);
        ctx.User.ShowUserMessage(UserText("k7::Link", SyncRequiredText));
        return;
    }
    if (decoded.MidiIndex != NoMidiIndex) decoded.Cue->Midi = GetEntry(show, decoded.MidiIndex);
    tSnapshots& s = show.Snapshots;
    // This is checked before the assignment below, because the assignment frees the old cue that
    // BaseCue may point to.
    const bool wasBase = s.BaseCue == s.Cues[static_cast<size_t>(cue)].get();
    s.Cues[static_cast<size_t>(cue)] = std::move(decoded.Cue);
    if (h.MapCount > 0) BuildKeyList(show.CueMaps, h.MapId, h.MapCount);
    // BaseCue pointed at the cue that was just replaced, so it is cleared and the base copy is
    // rebuilt.
    if (wasBase) {
        s.BaseCue = nullptr;
        RefreshBaseCopy(show);
    }
    ctx.Views.RefreshOthers(nullptr, 0);
    ctx.Views.SetSessionModified(true);
}

void ShowReceiver::PresetChange(int, const NetMessage& m, int library)
{
    const AfterShowData after(host_);
    if (m.PayloadLength() < CueIndexSize) return Ignore(m, "preset change too short");
    EditContext& ctx = host_.Edit();
    Show& show = ctx.TheShow;
    tPresets* presets = MessageLibrary(show, library);
    if (!presets) return Ignore(m, "no such preset library");
    const int action = m.Param();
    const int k = m.U16(8);
    const int count = presets->Count();
    // k may equal the count only for an add: with 5 presets, adding at 5 is accepted but deleting
    // 5 is ignored.
    if (k < 0 || k > count || (k == count && action != PresetAdd)) return Ignore(m, "no such preset");
    const bool withChannel = action == PresetAdd || action == PresetReplace;
    // Add and replace need the channel id, a u16 at offset 10.
    if (withChannel && m.PayloadLength() < PresetPayload) return Ignore(m, "preset change too short");
    const ChannelId channel = m.U16(10);
    switch (action) {
    case PresetAdd: AddChannelPreset(show, *presets, channel); break;
    case PresetReplace: {
        // The old preset's name is kept, and after the preset is deleted and rebuilt from the
        // channel, the name is given to the new one.
        const std::string kept = GetPreset(*presets, k)->Name;
        DeletePreset(*presets, k);
        const int added = AddChannelPreset(show, *presets, channel);
        if (Preset* p = GetPreset(*presets, added)) p->Name = kept;
        break;
    }
    case PresetDisplayName:
        GetPreset(*presets, k)->Name = m.Text(10);
        // Only the alias library is sorted again after a rename.
        if (library == 0) SortPresets(*presets);
        break;
    case PresetDelete: DeletePreset(*presets, k); break;
    case PresetAliasName: {
        if (library != 0) return Ignore(m, "alias names only in the alias library");
        Preset* p = GetPreset(*presets, k);
        const std::string text = m.Text(10);
        p->Record.SetName(text.substr(0, PresetChannelNameLength));
        // The record's name is cut to 30 bytes. When the display name contains " - ", the part
        // after it becomes the text and the library is sorted again; otherwise the display name
        // stays as it is.
        if (const size_t dash = p->Name.find(" - "); dash != std::string::npos) {
            p->Name = p->Name.substr(0, dash + 3) + text;
            SortPresets(*presets);
        }
        break;
    }
    default: return Ignore(m, "unknown preset action");
    }
    // Only the alias library drives the channel-set views.
    if (library == 0) {
        ctx.Views.RepaintChannelSets();
        ctx.Views.MarkChannelSelectorForRefresh();
    }
    ctx.Views.SetSessionModified(true);
}

void ShowReceiver::MIDIEntryChange(int, const NetMessage& m)
{
    const AfterShowData after(host_);
    if (m.PayloadLength() < CueIndexSize) return Ignore(m, "MIDI entry change too short");
    EditContext& ctx = host_.Edit();
    Show& show = ctx.TheShow;
    auto& entries = show.MIDIList.Entries;
    const int action = m.Param();
    const int k = m.U16(8);
    const int count = show.MIDIList.Count();
    // The same rule as for presets: k may equal the count only for an insert.
    if (k > count || (k == count && action != MidiInsert)) return Ignore(m, "no such MIDI entry");
    std::unique_ptr<MIDIEntry> entry;
    // Insert and replace carry a snapshot header and then ValueCount data bytes after the cue
    // index.
    if (action == MidiInsert || action == MidiReplace) {
        const std::span<const uint8_t> rest = m.Payload().subspan(CueIndexSize);
        if (rest.size() < SnapshotHeader::Size) return Ignore(m, "MIDI entry without its header");
        entry = std::make_unique<MIDIEntry>();
        entry->Header = SnapshotHeader::FromBytes(rest);
        // If the header asks for 10 values but only 6 bytes follow it, the entry is ignored.
        if (rest.size() - SnapshotHeader::Size < entry->Header.ValueCount) return Ignore(m, "MIDI entry cut short");
        const auto data = rest.subspan(SnapshotHeader::Size, entry->Header.ValueCount);
        entry->Data.assign(data.begin(), data.end());
    }
    switch (action) {
    case MidiInsert: entries.insert(entries.begin() + k, std::move(entry)); break;
    case MidiReplace: {
        MIDIEntry* old = entries[static_cast<size_t>(k)].get();
        // The replacement keeps the old name and second text. Cues that pointed at the old entry
        // are moved to the new one before the old entry is freed.
        entry->Name = old->Name;
        entry->SecondText = old->SecondText;
        for (auto& cue : show.Snapshots.Cues)
            if (cue->Midi == old) cue->Midi = entry.get();
        entries[static_cast<size_t>(k)] = std::move(entry);
        break;
    }
    case MidiRename: {
        MIDIEntry& named = *entries[static_cast<size_t>(k)];
        named.Name = m.Text(10);
        // The second text, when the sender has one, follows the name's terminator.
        if (std::string second = m.Text(10 + static_cast<int>(named.Name.size()) + 1); !second.empty())
            named.SecondText = std::move(second);
        break;
    }
    case MidiDelete: DeleteEntry(show, k); break;
    default: return Ignore(m, "unknown MIDI entry action");
    }
    ctx.Views.RefreshMIDIGrids(nullptr, 0);
    // The change is the open show's: it stays to be saved.
    ctx.Views.SetSessionModified(true);
}

void ShowReceiver::MIDIChannelName(int, const NetMessage& m)
{
    // This returns before the guard is created, so the host is not told about messages it does not
    // take.
    if (!host_.TakesMidiChannelNames()) return;
    const AfterShowData after(host_);
    constexpr size_t Size = MIDIChannelNameTable::EntrySize;
    if (m.PayloadLength() < CueIndexSize + static_cast<int>(Size)) return Ignore(m, "MIDI channel name too short");
    const int n = m.U16(8);
    // Channels are numbered from 1: entry n is written at byte (n-1) times EntrySize.
    if (n < 1 || n > MIDIChannelNameTable::Count) return Ignore(m, "no such MIDI channel");
    EditContext& ctx = host_.Edit();
    const auto entry = m.Payload().subspan(CueIndexSize, Size);
    std::copy(entry.begin(), entry.end(),
              ctx.TheShow.MidiChannelNames.Bytes.begin() + static_cast<std::ptrdiff_t>((n - 1) * Size));
    ctx.Views.RefreshMIDIGrids(nullptr, 0);
    ctx.Views.SetSessionModified(true);
}

// ------------------------------------------- handed on to other receivers

void ShowReceiver::CueParameter(int c, const NetMessage& m)
{
    const AfterShowData after(host_);
    // Cue parameters go to ReceiveCueParameter together with the clock windows and the clock.
    ReceiveCueParameter(host_.Edit(), host_.ClockWindows(), host_.Clock(), c, m);
}

void ShowReceiver::TimecodeMessage(int c, const NetMessage& m)
{
    // Timecode has no AfterShowData guard, so the host is not told after it.
    ReceiveTimecode(host_.Edit(), host_.ClockWindows(), host_.Clock(), c, m);
}

// These three are passed on unchanged to the next handler.
void ShowReceiver::FileMessage(int c, const NetMessage& m) { next_.FileMessage(c, m); }
void ShowReceiver::LinkStatusReceived(int c) { next_.LinkStatusReceived(c); }
void ShowReceiver::ConnectionLost(int c, const std::string& why) { next_.ConnectionLost(c, why); }

void ShowReceiver::ConnectionReleased(int c)
{
    // This connection's hold on the timecode is released before the next handler hears of the
    // release.
    ReleaseTimecodeSource(host_.Clock(), c);
    next_.ConnectionReleased(c);
}

} // namespace k7
