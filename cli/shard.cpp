/*
 * Gives the range of the count items that one shard covers, as ShareOf splits them.
 */
#include "shard.h"

#include "batch.h"

IndexRange ShardRange(size_t count, const Shard& shard) {
    const ItemRange range = ShareOf(count, shard.index, shard.count);
    return {range.begin, range.end};
}
