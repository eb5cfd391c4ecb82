/*
 * Pairs the cues of two shows and marks which paired cues of the second show changed position.
 * CueContent turns each cue, except its number, into one length-prefixed string. MatchCues gives
 * those strings small integer ids shared by both shows. It then pairs cues in four passes of
 * falling strength, each working only on cues still unpaired. A last common subsequence over the
 * finished pairs decides which second-show cues count as moved.
 */
#include "report/CueMatch.h"

#include <algorithm>
#include <unordered_map>

#include "report/CommonSubsequence.h"

namespace k7 {

namespace {

// Writes the byte count before the bytes, so adjacent fields cannot run together: "ab" then "c"
// gives a different string than "a" then "bc".
void Put(std::string& out, std::span<const uint8_t> bytes)
{
    const size_t n = bytes.size();
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void Put(std::string& out, std::string_view text)
{
    Put(out, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace

std::string CueContent(const CueRecord& c)
{
    std::string out;
    Put(out, c.Name);
    Put(out, c.Header.ToBytes());
    Put(out, std::span<const uint8_t>(c.Values.data(), c.Values.size()));
    Put(out, c.Scope);
    for (const CueChannelRecord& r : c.Channels) Put(out, r.Data);
    Put(out, c.InputScope);
    const uint8_t fixed[] = {static_cast<uint8_t>(c.Flags), static_cast<uint8_t>(c.Flags >> 8), c.InvertInputScope,
                             static_cast<uint8_t>(c.Crossfade), static_cast<uint8_t>(c.Crossfade >> 8)};
    Put(out, fixed);
    const uint32_t relays[] = {c.RelayOn, c.RelayPulse};
    Put(out, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(relays), sizeof relays));
    if (c.Midi) {
        Put(out, c.Midi->Name);
        Put(out, c.Midi->Data);
        Put(out, c.Midi->SecondText);
    } else {
        // A cue without a MIDI entry gets this one fixed field in place of the three fields an
        // entry gives.
        Put(out, "no MIDI");
    }
    Put(out, c.Reserved130);
    Put(out, c.Reserved16);
    Put(out, c.Reserved300);
    CueTiming timing = c.Timing;
    // The number is zeroed so that a renumbered but otherwise unchanged cue yields the same string
    // and pairs in the first pass.
    timing.Number = 0;
    Put(out, timing.ToBytes());
    Put(out, c.SignBits);
    Put(out, c.Notes);
    return out;
}

CuePairing MatchCues(const Show& a, const Show& b)
{
    const int na = a.Snapshots.Count(), nb = b.Snapshots.Count();
    CuePairing p;
    p.PartnerOfA.assign(static_cast<size_t>(na), -1);
    p.PartnerOfB.assign(static_cast<size_t>(nb), -1);
    p.MovedB.assign(static_cast<size_t>(nb), false);
    // Each distinct content gets a number, so that the walks compare numbers.
    std::unordered_map<std::string, int> ids;
    const auto contentIds = [&](const Show& show, int count) {
        std::vector<int> out;
        for (int k = 0; k < count; ++k)
            out.push_back(ids.try_emplace(CueContent(*GetCue(show, k)), static_cast<int>(ids.size())).first->second);
        return out;
    };
    const std::vector<int> contentA = contentIds(a, na), contentB = contentIds(b, nb);
    const auto pair = [&](int i, int j) {
        p.PartnerOfA[static_cast<size_t>(i)] = j;
        p.PartnerOfB[static_cast<size_t>(j)] = i;
    };
    const auto unpaired = [](const std::vector<int>& partners) {
        std::vector<int> out;
        for (size_t k = 0; k < partners.size(); ++k)
            if (partners[k] < 0) out.push_back(static_cast<int>(k));
        return out;
    };

    // Equal content, then name, then values, then number; each in common order first.
    const auto sameContent = [&](int i, int j) {
        return contentA[static_cast<size_t>(i)] == contentB[static_cast<size_t>(j)];
    };
    const auto sameName = [&](int i, int j) {
        const std::string& x = GetCue(a, i)->Name;
        return !x.empty() && x == GetCue(b, j)->Name;
    };
    const auto sameValues = [&](int i, int j) {
        const CueRecord &x = *GetCue(a, i), &y = *GetCue(b, j);
        // Cues without values never pair here, just as blank names never pair above, so empty
        // fields cannot make unrelated cues partners.
        return x.Values.size() > 0 && x.Header.MapId == y.Header.MapId && x.Header.MapCount == y.Header.MapCount &&
               std::equal(x.Values.begin(), x.Values.end(), y.Values.begin(), y.Values.end()) &&
               x.SignBits == y.SignBits;
    };
    const auto sameNumber = [&](int i, int j) { return GetCue(a, i)->Timing.Number == GetCue(b, j)->Timing.Number; };
    // Equal content or name also pairs cues out of order (moved ones); equal
    // values or numbers only in order, where nothing better is near.
    const auto step = [&](auto same, bool anywhere) {
        // Only cues left unpaired by earlier passes take part, so a stronger pass always wins over
        // a weaker one.
        for (auto [i, j] : CommonSubsequence(unpaired(p.PartnerOfA), unpaired(p.PartnerOfB), same)) pair(i, j);
        if (!anywhere) return;
        // Each leftover first-show cue takes the first matching second-show cue; the inner list is
        // rebuilt for each i, so a cue just paired is not offered again.
        for (int i : unpaired(p.PartnerOfA))
            for (int j : unpaired(p.PartnerOfB))
                if (same(i, j)) {
                    pair(i, j);
                    break;
                }
    };
    step(sameContent, true);
    step(sameName, true);
    step(sameValues, false);
    step(sameNumber, false);

    // Moved: the pairs off the longest run of pairs in common order.
    std::vector<int> pairedB;
    for (int j = 0; j < nb; ++j)
        if (p.PartnerOfB[static_cast<size_t>(j)] >= 0) pairedB.push_back(j);
    std::vector<int> pairedA;
    for (int i = 0; i < na; ++i)
        if (p.PartnerOfA[static_cast<size_t>(i)] >= 0) pairedA.push_back(i);
    std::vector<bool> inOrder(static_cast<size_t>(nb), false);
    // Both lists are ascending, so the longest common subsequence is the largest set of pairs
    // whose order agrees in both shows. Example: first-show cues 0, 1, 2 paired with 0, 2, 1 keep
    // two pairs in order, and the third is marked moved.
    for (auto [unused, j] :
         CommonSubsequence(pairedA, pairedB, [&](int x, int y) { return p.PartnerOfA[static_cast<size_t>(x)] == y; }))
        inOrder[static_cast<size_t>(j)] = true;
    // Unpaired second-show cues (inserted ones) stay unmoved.
    for (int j : pairedB) p.MovedB[static_cast<size_t>(j)] = !inOrder[static_cast<size_t>(j)];
    return p;
}

} // namespace k7
