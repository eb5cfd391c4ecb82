// Writes seed inputs for the link fuzz target: each a stream from the
// identified peer carrying one kind of show-data message that fits the demo
// show (and one carrying them all), so that the fuzzer starts inside every
// receiver instead of having to find its selectors first.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "link/NetMessage.h"
#include "link/WholeCue.h"
#include "session/DemoShow.h"
#include "util/FileIO.h"

using namespace k7;

namespace {

// Sizes the message for the payload, puts the selector at byte 4 and copies the payload from byte
// 8, and sets the checksum only after both are written, so that the checksum covers them.
NetMessage Message(int type, uint32_t selector, const Bytes& payload)
{
    NetMessage m = MakeMessage(type, static_cast<int>(payload.size()));
    PutMessageU32(m, 4, selector);
    std::copy(payload.begin(), payload.end(), m.Bytes().begin() + 8);
    m.SetChecksum();
    return m;
}
// Packs the low 16 bits of low under code shifted into the upper half; for example Sel(240, 2260)
// is 240 + 2260 × 65536 = 148111600.
uint32_t Sel(int low, int code) { return static_cast<uint16_t>(low) | static_cast<uint32_t>(code) << 16; }
// Little-endian, low byte first: U16(300) gives {44, 1} and U16(0x0101) gives {1, 1}.
Bytes U16(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// Joins the parts in the order given; an empty part adds nothing.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
// Adds a terminating zero byte, so Text("Vox") is four bytes long.
Bytes Text(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// The input format of the target: a first piece that sets the show's flags
// (Live Update on, cue 3 current), then the stream in pieces from peer 0.
Bytes Input(const std::vector<NetMessage>& messages)
{
    // The messages are joined end to end into one stream before it is cut into pieces, so a piece
    // boundary may fall inside a message.
    Bytes stream;
    for (const NetMessage& m : messages) stream.insert(stream.end(), m.Bytes().begin(), m.Bytes().end());
    Bytes input{0x0D, 0x00, 0x00};
    for (size_t at = 0; at < stream.size();) {
        // Each piece holds 4 × quarter + 1 bytes, which is the smallest such size that covers what
        // remains; quarter is capped at 255, so a piece holds at most 1021 bytes. For example, 6
        // remaining bytes give quarter (6 + 2) / 4 = 2 and a piece of 9.
        const size_t quarter = std::min<size_t>(255, (stream.size() - at + 2) / 4);
        const size_t n = quarter * 4 + 1;
        // Each piece is written as a zero byte and its quarter count, followed by its bytes.
        input.push_back(0x00);
        input.push_back(static_cast<uint8_t>(quarter));
        // Bytes past the end of the stream pad the last piece with zeros.
        for (size_t k = 0; k < n; ++k) input.push_back(at + k < stream.size() ? stream[at + k] : 0);
        // Steps by the full piece size, so the loop ends after the piece that reaches the end; an
        // empty stream leaves only the three opening bytes.
        at += n;
    }
    return input;
}

} // namespace

int main(int argc, char** argv)
{
    // Exits with 2 unless exactly one folder argument is given.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_link_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    Show demo;
    MakeDemoShow(demo);
    // The key lists are built before the keys are taken from snapshot 0, in the same way that
    // loading a session builds them.
    BuildKeyLists(demo);
    const ChannelId channel = demo.Console.Groups[0].Entries[0].Id();
    const std::vector<ParameterKey> keys = SnapshotKeys(demo, 0);
    // When snapshot 0 has no keys, a key is made for the first channel of the first group.
    const ParameterKey key = keys.empty() ? MakeKey(channel, 2, 1) : keys[0];
    // The encoding is taken from the demo show's own cue 0, so the whole-cue seed fits the demo
    // show.
    const Bytes whole = EncodeWholeCue(demo, *GetCue(demo, 0));
    const auto signature = demo.Console.StructureSignature();
    // An empty record is sent when cue 0 holds no channel records.
    const Bytes record = GetCue(demo, 0)->Channels.empty() ? Bytes{} : GetCue(demo, 0)->Channels[0].Data;
    const Bytes midi = Cat({Bytes{0, 0, 0, 0, 251, 3, 0, 0xFF, 0xFF, 0, 0}, Bytes{'A', 0xC0, 5}});

    // Each name becomes the file name "seed-" + name.
    const std::vector<std::pair<std::string, NetMessage>> seeds = {
        {"mirror-request", Message(TypeFile, SubMirrorRequest,
                                   Cat({Bytes{0}, Bytes(signature.begin(), signature.end()),
                                        Text("c:\\shows\\demo.ses"), Text(demo.SessionName)}))},
        {"mirror-answer", Message(TypeFile, SubMirrorAnswer, U16(0x0101))},
        {"mirror-switch", Message(TypeLink, SubMirrorSwitch, U16(1))},
        {"console-flag", Message(TypeLink, SubConsoleFlag, Bytes{3, 1})},
        {"channel-move", Message(TypeChannelMove, Sel(240, 2260), Cat({Bytes{1, 0}, U16(0), U16(1), U16(3)}))},
        {"channel-exchange", Message(TypeChannelMove, Sel(241, 2260), Cat({Bytes{1, 0}, U16(0), U16(0), U16(2)}))},
        {"live-value", Message(TypeLiveValue, key, U16(99))},
        {"live-block",
         Message(TypeLiveValueBlock, 1, Cat({U16(static_cast<int>(key)), U16(static_cast<int>(key >> 16)), U16(80)}))},
        {"channel-name", Message(TypeChannelAttribute, MakeKey(channel, 1, AttrName), Text("Vox"))},
        {"channel-attribute", Message(TypeChannelAttribute, MakeKey(channel, 0, AttrFirst), U16(300))},
        {"channel-list", Message(TypeChannelAttribute, MakeKey(channel, 2, AttrList), U16(7))},
        {"cue-value", Message(TypeCueChannelData, key, Cat({U16(1), Bytes{42, 42}}))},
        {"cue-record", Message(TypeCueChannelData, MakeKey(channel, 0, 0), Cat({U16(1), record}))},
        {"whole-cue", Message(TypeCueChannelData, 0, Cat({U16(1), whole}))},
        {"preset-add", Message(TypeCueParameter, Sel(200, 3000), Cat({U16(0), U16(channel)}))},
        {"preset-replace", Message(TypeCueParameter, Sel(201, 3000), Cat({U16(0), U16(channel)}))},
        {"preset-name", Message(TypeCueParameter, Sel(202, 3000), Cat({U16(0), Text("01 - Lead")}))},
        {"preset-delete", Message(TypeCueParameter, Sel(203, 3001), U16(0))},
        {"alias-name", Message(TypeCueParameter, Sel(208, 3000), Cat({U16(0), Text("Lead")}))},
        {"midi-insert", Message(TypeCueParameter, Sel(201, 3400), Cat({U16(0), midi}))},
        {"midi-replace", Message(TypeCueParameter, Sel(202, 3400), Cat({U16(0), midi}))},
        {"midi-rename", Message(TypeCueParameter, Sel(203, 3400), Cat({U16(0), Text("Horns")}))},
        {"midi-delete", Message(TypeCueParameter, Sel(205, 3400), U16(0))},
        {"cue-parameter", Message(TypeCueParameter, Sel(86, 253), Cat({U16(1), Text("Storm")}))},
        {"timecode", Message(TypeTimecode, 128, Bytes{0, 1, 0, 0, 2})},
    };
    std::vector<NetMessage> all;
    // Every seed is written on its own and also collected, in the order listed, for the combined
    // input.
    for (const auto& [name, m] : seeds) {
        WriteFileAtomic((folder / ("seed-" + name)).string(), Input({m}));
        all.push_back(m);
    }
    // The combined seed puts all the messages into one stream, so a single input passes through
    // every receiver in turn.
    WriteFileAtomic((folder / "seed-all").string(), Input(all));
    return 0;
}
