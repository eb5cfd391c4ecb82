/*
 * Turns a loaded show into an nlohmann JSON tree and renders it as text. ShowToJson walks the
 * console groups, the fixed name tables, both map sets, the cue list, the live snapshot, the MIDI
 * list and the preset libraries. It hands each record to a small builder in the anonymous
 * namespace, and CueToJson is also used on its own for single cues. Every byte block passes
 * through HexBytes, every show text through JsonText and every parameter key through KeyText, so
 * those encodings stay the same throughout. No state is kept between calls.
 */
#include "cli/ShowJson.h"

#include "util/Text8.h"

#include <cstdio>

namespace k7::cli {

using nlohmann::json;

// Writes two lower-case digits per byte, high nibble first. For example, {0x0A, 0xFF} gives
// "0aff", and an empty span gives an empty string.
std::string HexBytes(std::span<const uint8_t> bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string out;
    // The output is exactly two characters per byte, so this reserve avoids any reallocation in
    // the loop.
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += Digits[b >> 4];
        out += Digits[b & 15];
    }
    return out;
}

std::string JsonText(std::string_view text) { return Latin1ToUtf8(text); }

std::string JsonDump(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

std::string KeyText(ParameterKey key)
{
    // The usual text is ten characters plus the terminator. snprintf bounds whatever it formats to
    // the sixteen-byte buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X:%02X:%02X", KeyType(key), KeyNumber(key), KeySection(key), KeyItem(key));
    return text;
}

namespace {

json HeaderJson(const SnapshotHeader& h)
{
    return {{"timeStamp", h.TimeStamp},
            {"kind", h.Kind},
            {"valueCount", h.ValueCount},
            {"mapId", h.MapId},
            {"mapCount", h.MapCount}};
}

// Writes the decoded fields next to the raw record bytes in hex, so a dump shows both the
// interpretation and the source.
json ChannelJson(const ChannelEntry& e)
{
    const ChannelRecord& r = e.Record;
    return {{"id", r.Id()},
            {"type", ChannelType(r.Id())},
            {"number", r.Number()},
            {"positionByte", r.PositionByte()},
            {"kind", r.Kind()},
            {"widthCode", r.WidthCode()},
            {"attr16", r.Attribute(AttrFirst)},
            {"attr249", r.Attribute(AttrSecond)},
            {"attr246", r.Attribute(AttrThird)},
            {"attr251", r.Attribute(AttrFourth)},
            {"attr254", r.Attr254()},
            {"held", r.Held()},
            {"sets", r.Sets()},
            {"controlGroups", r.ControlGroups()},
            {"name", JsonText(r.Name())},
            {"record", HexBytes(r.Bytes)},
            {"extraText", JsonText(e.ExtraText)},
            {"values", e.Values}};
}

json CueChannelJson(const CueChannelRecord& c)
{
    return {{"id", c.Id()},
            {"name", JsonText(c.Name())},
            {"flags", c.Flags()},
            {"attr16", c.Attribute(AttrFirst)},
            {"attr249", c.Attribute(AttrSecond)},
            {"attr246", c.Attribute(AttrThird)},
            {"attr251", c.Attribute(AttrFourth)},
            {"attr254", c.Attr254()},
            {"controlGroups", c.ControlGroups()},
            {"list", c.List()},
            {"bytes", HexBytes(c.Data)}};
}

// Emits one element per map id from 0 to Count() - 1. A missing map becomes JSON null, so array
// positions keep matching ids. For example, if map 1 is absent, the result is [map0, null, map2].
json MapsJson(const tSnapshotMaps& maps)
{
    json out = json::array();
    for (int id = 0; id < maps.Count(); ++id) {
        const SnapshotMap* m = GetMap(maps, id);
        if (m == nullptr) {
            out.push_back(nullptr);
            continue;
        }
        json keys = json::array();
        for (ParameterKey k : m->Keys) keys.push_back(KeyText(k));
        out.push_back({{"lowKey", m->LowKey},
                       {"highKey", m->HighKey},
                       {"useCount", m->UseCount},
                       {"channelFree", m->ChannelFree},
                       {"reserved", m->Reserved},
                       {"keys", keys}});
    }
    return out;
}

// Only library kind 0 carries a "record" field; presets of other kinds have no such key at all.
json PresetJson(const Preset& p)
{
    json j = {{"name", JsonText(p.Name)},
              {"header", HeaderJson(p.Header)},
              {"values", HexBytes(p.Values)},
              {"libraryKind", p.LibraryKind}};
    if (p.LibraryKind == 0) j["record"] = HexBytes(p.Record.Bytes);
    return j;
}

// Calls `entry` with k from 1 to count inclusive, so array element 0 holds entry 1. A count of 0
// gives an empty array.
json TableEntries(int count, const auto& entry)
{
    json out = json::array();
    for (int k = 1; k <= count; ++k) out.push_back(entry(k));
    return out;
}

} // namespace

// The result of GetCue is dereferenced as it comes, so `i` must name an existing cue. The position
// `i` is written beside the cue's own number and its text form.
json CueToJson(const Show& show, int i)
{
    const CueRecord& c = *GetCue(show, i);
    const CueTiming& t = c.Timing;
    json channels = json::array();
    for (const CueChannelRecord& r : c.Channels) channels.push_back(CueChannelJson(r));
    return {{"index", i},
            {"number", t.Number},
            {"numberText", CueNumberText(t.Number, '.')},
            {"name", JsonText(c.Name)},
            {"relative", c.Relative()},
            {"header", HeaderJson(c.Header)},
            {"values", HexBytes(c.Values)},
            {"signBits", HexBytes(c.SignBits)},
            {"scope", HexBytes(c.Scope)},
            {"channels", channels},
            {"inputScope", HexBytes(c.InputScope)},
            {"invertInputScope", c.InvertInputScope},
            {"flags", c.Flags},
            {"midiEntry", MidiEntryNumber(show, c)},
            {"relayOn", c.RelayOn},
            {"relayPulse", c.RelayPulse},
            {"crossfade", c.Crossfade},
            {"useStepTime", t.UseStepTime},
            {"machineControl", t.MachineControl},
            {"timingReserved", t.Reserved},
            {"rowHeight", t.RowHeight},
            {"stepDuration", t.StepDuration},
            {"playFrom", t.PlayFrom},
            {"playTo", t.PlayTo},
            {"locateTo", t.LocateTo},
            {"textColour", t.TextColour},
            {"backColour", t.BackColour},
            {"reserved130", HexBytes(c.Reserved130)},
            {"reserved16", HexBytes(c.Reserved16)},
            {"reserved300", HexBytes(c.Reserved300)},
            {"notes", JsonText(c.Notes)}};
}

json ShowToJson(const Show& show)
{
    json groups = json::array();
    for (const tGroup& g : show.Console.Groups) {
        json entries = json::array();
        for (const ChannelEntry& e : g.Entries) entries.push_back(ChannelJson(e));
        groups.push_back({{"type", g.Type}, {"channels", entries}});
    }

    const tSnapshots& s = show.Snapshots;
    json cues = json::array();
    // Cues are exported in list order, by position 0 to Count() - 1, through the same CueToJson
    // used for single cues.
    for (int i = 0; i < s.Count(); ++i) cues.push_back(CueToJson(show, i));
    // "liveSnapshot" stays null when the show has no live snapshot. When there is one, only its
    // name, header and values are written.
    json live = nullptr;
    if (const CueRecord* l = s.LiveSnapshot.get())
        live = {{"name", JsonText(l->Name)}, {"header", HeaderJson(l->Header)}, {"values", HexBytes(l->Values)}};

    json midi = json::array();
    for (int k = 0; k < show.MIDIList.Count(); ++k) {
        const MIDIEntry& e = *GetEntry(show, k);
        midi.push_back({{"name", JsonText(e.Name)},
                        {"header", HeaderJson(e.Header)},
                        {"data", HexBytes(e.Data)},
                        {"secondText", JsonText(e.SecondText)},
                        {"cue", EntryCueIndex(show, k)}});
    }

    json libraries = json::array();
    for (const tPresets& lib : show.Presets) {
        json items = json::array();
        for (const auto& p : lib.Items) items.push_back(PresetJson(*p));
        libraries.push_back({{"kind", lib.Kind}, {"presets", items}});
    }

    // Field order here is the order of the output object, because nlohmann::json sorts keys only
    // by name; two dumps of equal shows therefore match text for text.
    return {
        {"sessionName", JsonText(show.SessionName)},
        {"framesPerSecond", show.FramesPerSecond},
        {"console", {{"record", HexBytes(show.Console.ConsoleRecord)}, {"groups", groups}}},
        {"channelSets",
         TableEntries(
             ChannelSetTable::Count,
             [&](int k) {
                 // ChannelSets.Name and Colour take the 1-based k that TableEntries passes as it
                 // stands. The bank-name table below is read with k - 1, so its first array
                 // element is Name(0).
                 return json{{"name", JsonText(show.ChannelSets.Name(k))}, {"colour", show.ChannelSets.Colour(k)}};
             })},
        {"midiChannelNames", TableEntries(MIDIChannelNameTable::Count,
                                          [&](int k) {
                                              return json{{"name", JsonText(show.MidiChannelNames.Name(k))},
                                                          {"id", show.MidiChannelNames.Id(k)},
                                                          {"programBase", show.MidiChannelNames.ProgramBase(k)}};
                                          })},
        {"bankNames", TableEntries(BankNameTable::Count, [&](int k) { return JsonText(show.BankNames.Name(k - 1)); })},
        {"cueMaps", MapsJson(show.CueMaps)},
        {"cueList", {{"topCue", s.TopCue}, {"currentCue", s.CurrentCue}, {"cues", cues}}},
        {"liveSnapshot", live},
        {"midiList", midi},
        {"presetMaps", MapsJson(show.PresetMaps)},
        {"presetLibraries", libraries},
    };
}

} // namespace k7::cli
