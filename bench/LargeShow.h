// The large show of the file benchmarks: 1,000 cues (or `cues`) of 10,000 values
// (or `values`) with 100 channel records (or `records`) each: about 14 KB a cue,
// 14.5 MB as a session file of 1,000 cues, made with the show builder. A session
// file holds at most 16 MB.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "session/ShowBuilder.h"
#include "util/FileIO.h"

namespace k7 {

constexpr int CueCount = 1000;
constexpr int ValueCountPerCue = 10000;
constexpr int RecordCount = 100;

inline void MakeLargeShow(Show& show, int cues = CueCount, int values = ValueCountPerCue, int records = RecordCount)
{
    show.SessionName = "Large";
    for (int ch = 1; ch <= RecordCount; ++ch)
        AddChannel(show, ch <= 96 ? 1 : 8, static_cast<uint8_t>(ch <= 96 ? ch : ch - 96), "Ch " + std::to_string(ch),
                   1);
    std::vector<ParameterKey> keys;
    for (int k = 0; k < values; ++k)
        keys.push_back(MakeKey(MakeChannelId(1, static_cast<uint8_t>(1 + k % 96)),
                               static_cast<uint8_t>(1 + k / 96 % 16), static_cast<uint8_t>(k / 1536)));
    const int map = AddCueMap(show, keys);
    SetLiveSnapshot(show, map, 1);
    for (int c = 0; c < cues; ++c) {
        CueRecord& cue = AddCue(show, 100 * (c + 1), "Cue " + std::to_string(c + 1), map, 1);
        for (int v = 0; v < values; ++v) cue.Values[static_cast<size_t>(v)] = static_cast<uint8_t>(v * 31 + c);
        cue.Notes = "Notes of cue " + std::to_string(c + 1);
        for (int r = 1; r <= records; ++r) {
            auto rec = CueChannelRecord::ForChannel(
                MakeChannelId(r <= 96 ? 1 : 8, static_cast<uint8_t>(r <= 96 ? r : r - 96)));
            rec.SetName("Name " + std::to_string(r));
            cue.Channels.push_back(std::move(rec));
        }
    }
    for (int c = 0; c < cues; c += 10) AddMidiEntry(show, c, {'A', 0xC0, static_cast<uint8_t>(c % 128)});
}

// Writes the large show as LARGE.SES into a folder under the temporary folder.
inline std::filesystem::path WriteLargeShow(const std::string& folderName, int cues = CueCount,
                                            int values = ValueCountPerCue, int records = RecordCount)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / folderName;
    std::filesystem::create_directories(folder);
    Show show;
    MakeLargeShow(show, cues, values, records);
    const std::filesystem::path p = folder / "LARGE.SES";
    WriteFileAtomic(p, BuildSessionFile(show));
    return p;
}

} // namespace k7
