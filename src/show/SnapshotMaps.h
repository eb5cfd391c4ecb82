// Snapshot maps: which parameter key each value byte of a snapshot belongs to.
// A snapshot names a run of consecutive map slots; the concatenated keys of the
// run give the key of each value. Each run gets a key list sorted by key for lookup.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "show/Layout.h"

namespace k7 {

struct MapKeyItem {
    int32_t Key;       // the key as a signed 32-bit integer (the sort order)
    uint32_t Position; // index of the key in the run's concatenated key order
};

// Sorted key list of one map run.
class tMapKey {
public:
    std::vector<MapKeyItem> Items;
    // All keys of the run in value order (the concatenation of the run's maps).
    std::vector<ParameterKey> RunKeys;
    // True when several items share a key.
    bool HasDuplicates = false;
};

struct KeySearchResult {
    bool Found = false;
    int Index = 0;
};
// First item whose key is not below key; Found tells whether that key occurs.
KeySearchResult KeyListSearch(const tMapKey& list, ParameterKey key);

// For each position of from's run, the position KeyListSearch finds for that key
// in to's run, or -1. One merge walk over the two sorted lists.
std::vector<int32_t> MatchPositions(const tMapKey& from, const tMapKey& to);

struct SnapshotMap {
    static constexpr size_t FieldsSize = 12; // stored fields before the keys
    std::unique_ptr<tMapKey> KeyList;        // of the run starting here; built on demand
    uint32_t LowKey = 0;
    uint32_t HighKey = 0;
    uint16_t UseCount = 0;
    uint8_t ChannelFree = 0;
    uint8_t Reserved = 0;
    std::vector<ParameterKey> Keys; // in value order

    SnapshotMap() = default;
    SnapshotMap(const SnapshotMap& other); // copies everything but the key list
    SnapshotMap& operator=(const SnapshotMap& other);
    SnapshotMap(SnapshotMap&&) = default;
    SnapshotMap& operator=(SnapshotMap&&) = default;
};

class tSnapshotMaps {
public:
    // Map id = slot index; an empty slot is null and keeps later ids stable.
    std::vector<std::unique_ptr<SnapshotMap>> Slots;

    tSnapshotMaps() = default;
    tSnapshotMaps(const tSnapshotMaps& other);
    tSnapshotMaps& operator=(const tSnapshotMaps& other);
    tSnapshotMaps(tSnapshotMaps&&) = default;
    tSnapshotMaps& operator=(tSnapshotMaps&&) = default;

    int Count() const { return static_cast<int>(Slots.size()); }
};

SnapshotMap* GetMap(tSnapshotMaps& maps, int id);
const SnapshotMap* GetMap(const tSnapshotMaps& maps, int id);
// Number of keys of the run id .. id + count - 1, the values a snapshot of it holds.
int RunValueCount(const tSnapshotMaps& maps, int id, int count);
// The sorted key list of the run id .. id + count - 1; empty slots inside the run add no keys.
tMapKey MakeKeyList(const tSnapshotMaps& maps, int id, int count);
// Builds the key list of the run id .. id + count - 1 unless slot id has one.
void BuildKeyList(tSnapshotMaps& maps, int id, int count);
// The key list of the run starting at id (none until built, or for an empty slot).
const tMapKey* RunKeyList(const tSnapshotMaps& maps, int id);

constexpr int MaxKeysPerMap = 16380;

struct AddMapResult {
    SnapshotMap* Map = nullptr; // none when the live snapshot has no key list
    int MapId = -1;
    int MapCount = 0;
};
// Cuts a new preset map from the live snapshot's keys between lowKey and highKey
// (see the preset libraries) and shares an equal run when one exists.
// `live` is the live snapshot's key list; `message` receives user notices.
AddMapResult AddMap(tSnapshotMaps& maps, const tMapKey* live, uint32_t lowKey, uint32_t highKey, uint8_t flag,
                    const std::function<void(const std::string&)>& message = {});

// Every slot of both holds the same map (range, use count, key list), or both are empty.
bool SameMaps(const tSnapshotMaps& a, const tSnapshotMaps& b);

} // namespace k7
