/*
 * Turns one cue record into the whole-cue byte form and back, writing and reading the same fields
 * in the same order with all multi-byte numbers little-endian. EncodeWholeCue appends each field
 * in turn, and DecodeWholeCue reads them back through FieldReader, which checks that each field
 * lies within the bytes before taking it. The MIDI entry is written as its list index, and the
 * decoder hands that index back beside the cue instead of resolving it. Sign bits are present only
 * when SignBitBytes, applied to the fields decoded before them, says so; so both sides must agree
 * on the header and the values first.
 */
#include "link/WholeCue.h"

#include <algorithm>
#include <cstring>

#include "show/MIDIList.h"

namespace k7 {

namespace {

// The decoder takes this block as one checked span and then slices its relay, reserved, invert and
// crossfade fields out at fixed offsets, so those offsets must add up to this size.
constexpr size_t RelayBlockSize = 457;
// Four single bytes and then six u32 values, in the order EncodeWholeCue writes the timing.
constexpr size_t TimingBlockSize = 28;
constexpr size_t ShortRecord = 4; // its length and its channel id

void PutU16To(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32To(Bytes& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

template <class Range>
void Append(Bytes& out, const Range& bytes)
{
    out.insert(out.end(), std::begin(bytes), std::end(bytes));
}

// One bit per value, rounded up to whole bytes, and only for relative cues with values. For
// example, 9 values give (9 + 7) / 8 = 2 bytes, and a cue that is not relative gives 0.
size_t SignBitBytes(const CueRecord& cue)
{
    return cue.Relative() && !cue.Values.empty() ? (cue.Values.size() + 7) / 8 : 0;
}

// Reads fields front to back; every read checks that the field is there.
class FieldReader {
public:
    explicit FieldReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // On failure neither `field` nor the position changes. Comparing `n` against the bytes left,
    // rather than adding `n` to the position, cannot overflow.
    bool Take(size_t n, std::span<const uint8_t>& field)
    {
        if (n > bytes_.size() - at_) return false;
        field = bytes_.subspan(at_, n);
        at_ += n;
        return true;
    }
    bool U16(uint16_t& v)
    {
        std::span<const uint8_t> f;
        if (!Take(2, f)) return false;
        v = static_cast<uint16_t>(f[0] | f[1] << 8);
        return true;
    }
    // A u16 count, then that many bytes, up to the first NUL.
    bool Text(std::string& text)
    {
        uint16_t n = 0;
        std::span<const uint8_t> f;
        if (!U16(n) || !Take(n, f)) return false;
        const auto end = std::find(f.begin(), f.end(), uint8_t{0});
        text.assign(f.begin(), end);
        return true;
    }
    size_t Left() const { return bytes_.size() - at_; }
    std::span<const uint8_t> Peek() const { return bytes_.subspan(at_); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

uint32_t U32At(std::span<const uint8_t> f, size_t at)
{
    // The top byte is widened to uint32_t before the shift, so that a value of 0x80 or more is not
    // shifted into the sign bit of an int.
    return static_cast<uint32_t>(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24);
}

} // namespace

Bytes EncodeWholeCue(const Show& show, const CueRecord& cue)
{
    Bytes out;
    // Name and notes are cut to at most 0xFFFF bytes, so that their u16 count matches what
    // follows.
    const std::string name = cue.Name.substr(0, 0xFFFF);
    PutU16To(out, static_cast<uint16_t>(name.size()));
    Append(out, name);
    SnapshotHeader header = cue.Header;
    // The header's value count is written from the actual values, so the decoder takes exactly as
    // many value bytes as are present.
    header.ValueCount = static_cast<uint16_t>(cue.Values.size());
    Append(out, header.ToBytes());
    Append(out, cue.Values);
    Append(out, cue.Scope);
    PutU16To(out, static_cast<uint16_t>(cue.Channels.size()));
    // Each channel record already begins with its own length and its channel id, so it is appended
    // as it stands.
    for (const CueChannelRecord& r : cue.Channels) Append(out, r.Data);
    Append(out, cue.InputScope);
    PutU16To(out, cue.Flags);
    // A MIDI entry that the show does not list (a negative index) travels as NoMidiIndex.
    const int midi = EntryIndex(show, cue.Midi);
    PutU16To(out, midi < 0 ? NoMidiIndex : static_cast<uint16_t>(midi));
    PutU32To(out, cue.RelayOn);
    PutU32To(out, cue.RelayPulse);
    Append(out, cue.Reserved130);
    out.push_back(cue.InvertInputScope);
    PutU16To(out, cue.Crossfade);
    Append(out, cue.Reserved16);
    Append(out, cue.Reserved300);
    const CueTiming& t = cue.Timing;
    out.push_back(t.UseStepTime);
    out.push_back(t.MachineControl);
    out.push_back(t.RowHeight);
    out.push_back(t.Reserved);
    for (uint32_t v : {static_cast<uint32_t>(t.StepDuration), static_cast<uint32_t>(t.PlayFrom),
                       static_cast<uint32_t>(t.PlayTo), static_cast<uint32_t>(t.Number), t.TextColour, t.BackColour})
        PutU32To(out, v);
    // Resizing pads missing sign bytes with zeros or drops extra ones, so that exactly
    // SignBitBytes bytes are written.
    Bytes signs = cue.SignBits;
    signs.resize(SignBitBytes(cue), 0);
    Append(out, signs);
    const std::string notes = cue.Notes.substr(0, 0xFFFF);
    PutU16To(out, static_cast<uint16_t>(notes.size()));
    Append(out, notes);
    return out;
}

DecodedCue DecodeWholeCue(std::span<const uint8_t> bytes, std::string* problem)
{
    // Each failure records the field name in `problem`, when one is given, and returns a
    // DecodedCue whose Cue is null.
    auto fail = [problem](const char* why) {
        if (problem) *problem = why;
        return DecodedCue{};
    };
    FieldReader r(bytes);
    auto cue = std::make_unique<CueRecord>();
    std::span<const uint8_t> f;
    if (!r.Text(cue->Name)) return fail("name");
    if (!r.Take(SnapshotHeader::Size, f)) return fail("snapshot header");
    cue->Header = SnapshotHeader::FromBytes(f);
    if (!r.Take(cue->Header.ValueCount, f)) return fail("values");
    cue->Values.assign(f.begin(), f.end());
    if (!r.Take(ScopeSize, f)) return fail("scope");
    std::copy(f.begin(), f.end(), cue->Scope.begin());
    uint16_t records = 0;
    if (!r.U16(records)) return fail("channel list count");
    // A record's length is peeked from its first two bytes and then includes those bytes. Any
    // length below ShortRecord, or one running past the end, fails the whole cue.
    for (int k = 0; k < records; ++k) {
        const std::span<const uint8_t> rest = r.Peek();
        if (rest.size() < 2) return fail("channel record length");
        const size_t length = static_cast<size_t>(rest[0] | rest[1] << 8);
        if (length < ShortRecord || !r.Take(length, f)) return fail("channel record");
        cue->Channels.push_back(CueChannelRecord(Bytes(f.begin(), f.end())));
    }
    if (!r.Take(cue->InputScope.size(), f)) return fail("input scope");
    std::copy(f.begin(), f.end(), cue->InputScope.begin());
    DecodedCue decoded;
    if (!r.U16(cue->Flags) || !r.U16(decoded.MidiIndex)) return fail("cue flags and MIDI entry");
    if (!r.Take(RelayBlockSize, f)) return fail("relays and crossfade");
    cue->RelayOn = U32At(f, 0);
    cue->RelayPulse = U32At(f, 4);
    size_t at = 8;
    std::copy_n(f.begin() + static_cast<std::ptrdiff_t>(at), cue->Reserved130.size(), cue->Reserved130.begin());
    at += cue->Reserved130.size();
    cue->InvertInputScope = f[at++];
    cue->Crossfade = static_cast<uint16_t>(f[at] | f[at + 1] << 8);
    at += 2;
    std::copy_n(f.begin() + static_cast<std::ptrdiff_t>(at), cue->Reserved16.size(), cue->Reserved16.begin());
    at += cue->Reserved16.size();
    std::copy_n(f.begin() + static_cast<std::ptrdiff_t>(at), cue->Reserved300.size(), cue->Reserved300.begin());
    if (!r.Take(TimingBlockSize, f)) return fail("timing");
    CueTiming& t = cue->Timing;
    t.UseStepTime = f[0];
    t.MachineControl = f[1];
    t.RowHeight = f[2];
    t.Reserved = f[3];
    t.StepDuration = static_cast<Timecode>(U32At(f, 4));
    t.PlayFrom = static_cast<Timecode>(U32At(f, 8));
    t.PlayTo = static_cast<Timecode>(U32At(f, 12));
    t.Number = static_cast<int32_t>(U32At(f, 16));
    t.TextColour = U32At(f, 20);
    t.BackColour = U32At(f, 24);
    // Locate To does not travel, so a decoded cue always has it at 0.
    t.LocateTo = 0;
    // The sign byte count depends on the values already decoded, so this read has to come after
    // them.
    if (const size_t signs = SignBitBytes(*cue); signs > 0) {
        if (!r.Take(signs, f)) return fail("sign bits");
        cue->SignBits.assign(f.begin(), f.end());
    }
    if (!r.Text(cue->Notes)) return fail("notes");
    decoded.Cue = std::move(cue);
    return decoded;
}

} // namespace k7
