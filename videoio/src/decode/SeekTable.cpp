// The key-frame seek table: one segment per key frame, found by frame number.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "videoio/Decode.h"
#include "videoio/src/VideoioError.h"

using namespace ombrelix::videoio;

extern "C" {

int seekTableCreate(SeekTable** table, int increment)
{
    if (!table || *table)
        return Fail(-EINVAL, "table != NULL && *table == NULL");
    if (increment <= 0)
        return Fail(-EINVAL, "increment > 0");
    auto* t = static_cast<SeekTable*>(std::calloc(1, sizeof(SeekTable)));
    if (!t)
        return Fail(-ENOMEM, "out of memory");
    // The table starts with room for increment entries and grows by the same step.
    t->entries = static_cast<SeekTableEntry*>(std::calloc(static_cast<size_t>(increment), sizeof(SeekTableEntry)));
    if (!t->entries) {
        std::free(t);
        return Fail(-ENOMEM, "out of memory");
    }
    t->capacity = increment;
    t->increment = increment;
    *table = t;
    return 0;
}

void seekTableDestroy(SeekTable** table)
{
    if (!table || !*table)
        return;
    std::free((*table)->entries);
    std::free(*table);
    *table = nullptr;
}

int seekTableCheck(const SeekTable* table, int64_t keyframeID, int64_t timestamp)
{
    // Both the key frame number and its stamp must exceed the last entry's; this keeps entries
    // sorted on both, which the binary search in seekTableFind relies on. An empty table accepts
    // anything.
    if (!table || table->size == 0)
        return 1;
    const SeekTableEntry& last = table->entries[table->size - 1];
    return keyframeID > last.keyframeID && timestamp > last.timestamp;
}

int seekTableAdd(SeekTable* table, int64_t keyframeID, int64_t timestamp)
{
    if (!table)
        return Fail(-EINVAL, "table != NULL");
    if (keyframeID < 0)
        return Fail(-EINVAL, "keyframeID >= 0");
    // Stamps that do not increase come from the file, not from a fault of ours: refuse
    // the entry and let the caller go on (it only costs seeking distance).
    if (!seekTableCheck(table, keyframeID, timestamp))
        return Fail(-EINVAL, "key frames and their stamps must increase");
    if (table->size == table->capacity) {
        // Capacity stays at most 2^30; the test subtracts instead of adding so that capacity +
        // increment cannot overflow int.
        if (table->capacity > (1 << 30) - table->increment)
            return Fail(-ENOMEM, "seek table too large");
        const int capacity = table->capacity + table->increment;
        auto* grown = static_cast<SeekTableEntry*>(
            std::realloc(table->entries, static_cast<size_t>(capacity) * sizeof(SeekTableEntry)));
        if (!grown)
            return Fail(-ENOMEM, "out of memory");
        // The new tail is zeroed like the first block from calloc.
        std::memset(grown + table->capacity, 0, static_cast<size_t>(table->increment) * sizeof(SeekTableEntry));
        table->entries = grown;
        table->capacity = capacity;
    }
    // The previous last segment now ends where this key frame begins.
    if (table->size > 0)
        table->entries[table->size - 1].nextKeyframeID = keyframeID;
    table->entries[table->size++] = SeekTableEntry{keyframeID, -1, timestamp};
    return 0;
}

void seekTableSetEnd(SeekTable* table, int64_t nbFrames)
{
    // The last segment reaches past every frame, to nbFrames + 1.
    if (table && table->size > 0)
        table->entries[table->size - 1].nextKeyframeID = nbFrames + 1;
}

const SeekTableEntry* seekTableFind(const SeekTable* table, int64_t frameID)
{
    if (!table || table->size == 0 || frameID < 0)
        return nullptr;
    // Entries are sorted by key frame: binary search for the last one at or before frameID.
    int lo = 0, hi = table->size - 1;
    // A frame before the first key frame belongs to no segment.
    if (frameID < table->entries[0].keyframeID)
        return nullptr;
    while (lo < hi) {
        // mid rounds up so that lo = mid always moves forward. Example with key frames 0, 30, 60
        // and frame 45: lo 0, hi 2, mid 1 (30 <= 45) gives lo 1; mid 2 (60 > 45) gives hi 1; the
        // entry for key frame 30 is returned.
        const int mid = lo + (hi - lo + 1) / 2;
        if (table->entries[mid].keyframeID <= frameID)
            lo = mid;
        else
            hi = mid - 1;
    }
    return &table->entries[lo];
}

}
