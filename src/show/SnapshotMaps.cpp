/*
 * Keeps the map slots that tell which parameter key each snapshot value belongs to, and builds and
 * searches the sorted key lists of map runs. Copying a map or a map set copies ranges, counts and
 * keys but never the cached key list, so a copy must rebuild it with BuildKeyList or have it
 * copied separately. Run functions clip a run at the last slot and skip empty slots. AddMap cuts a
 * new map from the live snapshot's key list, places it in the first free slot and merges it into
 * an equal existing map, counting each use.
 */
#include "show/SnapshotMaps.h"

#include <algorithm>

namespace k7 {

SnapshotMap::SnapshotMap(const SnapshotMap& other)
    : LowKey(other.LowKey), HighKey(other.HighKey), UseCount(other.UseCount), ChannelFree(other.ChannelFree),
      Reserved(other.Reserved), Keys(other.Keys)
{}

SnapshotMap& SnapshotMap::operator=(const SnapshotMap& other)
{
    if (this != &other) {
        // The old cached list described the old keys, so it is dropped rather than kept stale.
        KeyList.reset();
        LowKey = other.LowKey;
        HighKey = other.HighKey;
        UseCount = other.UseCount;
        ChannelFree = other.ChannelFree;
        Reserved = other.Reserved;
        Keys = other.Keys;
    }
    return *this;
}

tSnapshotMaps::tSnapshotMaps(const tSnapshotMaps& other) { *this = other; }

tSnapshotMaps& tSnapshotMaps::operator=(const tSnapshotMaps& other)
{
    if (this != &other) {
        std::vector<std::unique_ptr<SnapshotMap>> slots;
        slots.reserve(other.Slots.size());
        // Empty slots stay empty, so the map ids after them keep their positions.
        for (const auto& m : other.Slots) slots.push_back(m ? std::make_unique<SnapshotMap>(*m) : nullptr);
        Slots = std::move(slots);
    }
    return *this;
}

KeySearchResult KeyListSearch(const tMapKey& list, ParameterKey key)
{
    const int32_t k = static_cast<int32_t>(key);
    KeySearchResult r;
    int low = 0;
    int high = static_cast<int>(list.Items.size()) - 1;
    // This is a lower-bound search: on an equal key it keeps moving left, so Index ends at the
    // first of any duplicates. Keys are compared as signed, so keys with the top bit set sort
    // first. Example: for keys 3, 5, 5, 9, key 5 gives Index 1 and Found true; key 6 gives Index 3
    // and Found false.
    while (low <= high) {
        int middle = (low + high) / 2;
        int32_t m = list.Items[static_cast<size_t>(middle)].Key;
        if (m < k) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (m == k) r.Found = true;
        }
    }
    r.Index = low;
    return r;
}

std::vector<int32_t> MatchPositions(const tMapKey& from, const tMapKey& to)
{
    std::vector<int32_t> result(from.RunKeys.size(), -1);
    size_t j = 0;
    for (const MapKeyItem& item : from.Items) {
        while (j < to.Items.size() && to.Items[j].Key < item.Key) ++j;
        if (j < to.Items.size() && to.Items[j].Key == item.Key && item.Position < result.size())
            result[item.Position] = static_cast<int32_t>(to.Items[j].Position);
    }
    return result;
}

SnapshotMap* GetMap(tSnapshotMaps& maps, int id)
{
    if (id < 0 || id >= maps.Count()) return nullptr;
    return maps.Slots[static_cast<size_t>(id)].get();
}

const SnapshotMap* GetMap(const tSnapshotMaps& maps, int id)
{
    if (id < 0 || id >= maps.Count()) return nullptr;
    return maps.Slots[static_cast<size_t>(id)].get();
}

namespace {

// A run reaching past the last slot ends at the last slot.
int RunEnd(const tSnapshotMaps& maps, int id, int count) { return std::min(id + std::max(count, 0), maps.Count()); }

} // namespace

int RunValueCount(const tSnapshotMaps& maps, int id, int count)
{
    int total = 0;
    const int end = RunEnd(maps, id, count);
    for (int s = id; s < end; ++s)
        if (const SnapshotMap* m = GetMap(maps, s)) total += static_cast<int>(m->Keys.size());
    return total;
}

tMapKey MakeKeyList(const tSnapshotMaps& maps, int id, int count)
{
    tMapKey list;
    const int end = RunEnd(maps, id, count);
    const auto total = static_cast<size_t>(RunValueCount(maps, id, count));
    list.Items.reserve(total);
    list.RunKeys.reserve(total);
    for (int s = id; s < end; ++s) {
        const SnapshotMap* m = GetMap(maps, s);
        if (!m) continue;
        for (ParameterKey k : m->Keys) {
            // Position records the key's place in value order before the sort reorders Items.
            list.Items.push_back({static_cast<int32_t>(k), static_cast<uint32_t>(list.RunKeys.size())});
            list.RunKeys.push_back(k);
        }
    }
    // A stable sort keeps equal keys in value order, so KeyListSearch lands on the earliest
    // position.
    std::stable_sort(list.Items.begin(), list.Items.end(),
                     [](const MapKeyItem& a, const MapKeyItem& b) { return a.Key < b.Key; });
    for (size_t k = 1; k < list.Items.size(); ++k)
        if (list.Items[k].Key == list.Items[k - 1].Key) list.HasDuplicates = true;
    return list;
}

void BuildKeyList(tSnapshotMaps& maps, int id, int count)
{
    SnapshotMap* start = GetMap(maps, id);
    // An existing list is kept even if count differs, because the list is cached only per start
    // slot.
    if (!start || start->KeyList) return;
    start->KeyList = std::make_unique<tMapKey>(MakeKeyList(maps, id, count));
}

const tMapKey* RunKeyList(const tSnapshotMaps& maps, int id)
{
    const SnapshotMap* m = GetMap(maps, id);
    return m ? m->KeyList.get() : nullptr;
}

namespace {

bool SameMap(const SnapshotMap& a, const SnapshotMap& b)
{
    return a.LowKey == b.LowKey && a.HighKey == b.HighKey && a.Keys == b.Keys;
}

} // namespace

AddMapResult AddMap(tSnapshotMaps& maps, const tMapKey* live, uint32_t lowKey, uint32_t highKey, uint8_t flag,
                    const std::function<void(const std::string&)>& message)
{
    AddMapResult result;
    if (!live) return result;

    uint32_t mask = 0;
    // mask keeps each byte where highKey's byte is nonzero, so the zero bytes of highKey are
    // ignored in the comparison. Example: highKey 0x00050010 gives mask 0x00FF00FF.
    for (int b = 0; b < 4; ++b)
        if ((highKey >> (8 * b)) & 0xFF) mask |= 0xFFu << (8 * b);

    const int start = KeyListSearch(*live, lowKey).Index;
    int n = 0;
    // Counts keys from the first one at or above lowKey until a masked key exceeds highKey.
    for (size_t k = static_cast<size_t>(start); k < live->Items.size(); ++k, ++n)
        if (static_cast<int32_t>(static_cast<uint32_t>(live->Items[k].Key) & mask) > static_cast<int32_t>(highKey))
            break;

    auto map = std::make_unique<SnapshotMap>();
    map->LowKey = lowKey;
    map->HighKey = highKey;
    map->ChannelFree = flag;
    if (n > MaxKeysPerMap) {
        // One map holds one block of keys; the keys beyond it are not stored.
        if (message) message("Warning: multiple map blocks not yet implemented");
        n = MaxKeysPerMap;
    }
    if (n > 0) {
        // The keys in range, in the live snapshot's value order. (For a live map
        // stored in key order these are the n keys from the first one's position.)
        std::vector<uint32_t> positions;
        positions.reserve(static_cast<size_t>(n));
        for (size_t k = static_cast<size_t>(start); k < static_cast<size_t>(start + n); ++k)
            positions.push_back(live->Items[k].Position);
        // Sorting the positions puts the keys back in value order, since Items is in key order.
        std::sort(positions.begin(), positions.end());
        map->Keys.reserve(positions.size());
        for (uint32_t p : positions)
            if (p < live->RunKeys.size()) map->Keys.push_back(live->RunKeys[p]);
    }
    // A flagged map whose low and high keys share the byte in bits 16 to 23 drops that byte from
    // its range and from every key.
    const bool channelFree = flag != 0 && ((lowKey >> 16) & 0xFF) == ((highKey >> 16) & 0xFF);
    if (channelFree) {
        for (ParameterKey& k : map->Keys) k &= 0xFFFFu;
        map->LowKey &= ~0x00FF0000u;
        map->HighKey &= ~0x00FF0000u;
    }

    // Place the map in the first empty slot, or at the end.
    int id = -1;
    // Reusing a freed slot leaves every existing id in place.
    for (int k = 0; k < maps.Count(); ++k)
        if (!maps.Slots[static_cast<size_t>(k)]) {
            id = k;
            break;
        }
    if (id < 0) {
        id = maps.Count();
        maps.Slots.push_back(nullptr);
    }
    SnapshotMap* placed = map.get();
    maps.Slots[static_cast<size_t>(id)] = std::move(map);

    // Share an equal map that already exists.
    for (int k = 0; k < maps.Count(); ++k) {
        SnapshotMap* other = maps.Slots[static_cast<size_t>(k)].get();
        // When an equal map exists, the new map's slot is emptied again and the first equal map's
        // id is returned instead, so equal ranges share one map.
        if (other && other != placed && SameMap(*other, *placed)) {
            maps.Slots[static_cast<size_t>(id)].reset();
            id = k;
            placed = other;
            break;
        }
    }
    // A shared map's UseCount grows by one for each AddMap call that returns it.
    ++placed->UseCount;
    result.Map = placed;
    result.MapId = id;
    result.MapCount = 1;
    return result;
}

bool SameMaps(const tSnapshotMaps& a, const tSnapshotMaps& b)
{
    // Unlike SameMap, this also compares use counts and flags slot by slot; key lists are ignored.
    if (a.Count() != b.Count()) return false;
    for (size_t k = 0; k < a.Slots.size(); ++k) {
        const SnapshotMap *x = a.Slots[k].get(), *y = b.Slots[k].get();
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        if (x->LowKey != y->LowKey || x->HighKey != y->HighKey || x->UseCount != y->UseCount ||
            x->ChannelFree != y->ChannelFree || x->Reserved != y->Reserved || x->Keys != y->Keys)
            return false;
    }
    return true;
}

} // namespace k7
