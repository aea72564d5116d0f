#pragma once
// Ordering rows by integer keys, for the grid's sort and grouping over up to
// a few million rows: a stable least-significant-digit radix sort that reads
// each key array once per level and costs a few passes over the rows, where
// a comparison sort of a million rows takes ten times as long. And ordering
// byte keys, from which the text columns' order keys are dealt out.
//
// Keys are the order keys of TColumnStore (ascending as they compare, the
// caller turns a descending key with ~key beforehand). Nothing here raises
// (but what a caller's step throws) or keeps a pointer past the call.
#include <QtGlobal>
#include <functional>
#include <vector>

// The rows 0..rowCount-1 except skip (-1: none), ordered by keys[0], then
// keys[1] and so on, then by row number. Every keys[k] holds rowCount values.
// firstCodes (may be null) gets a code of keys[0] for each row returned, in
// the same order: equal codes, equal keys. Groups by keys[0] are runs of
// equal codes, found without reading the keys again row by row.
std::vector<int> OrderRowsByKeys(const std::vector<std::vector<qint64>>& keys, int rowCount, int skip = -1,
                                 std::vector<quint64>* firstCodes = nullptr);

// A sort key of bytes (see TCollation): compared with memcmp, a shorter key
// before a longer one it begins. The bytes belong to the caller.
struct TByteKey {
    const char* bytes;
    quint32 length;
};

// The indexes of keys ordered by their keys, equal keys by index: a most
// significant first sort on eight bytes at a time, which runs on two threads
// for many keys. step (may be empty) is called now and then on either thread;
// what it throws stops both threads and comes out of here. sameAsBefore (if
// given) gets a flag per place in the order: 1 where the key equals the one
// before, which the sort finds on its way without reading the keys again.
std::vector<int> OrderByteKeys(const std::vector<TByteKey>& keys, const std::function<void()>& step = {},
                               std::vector<char>* sameAsBefore = nullptr);

// Runs first on a thread of its own and second on this one, and returns when
// both are through; the first exception either throws is thrown again here.
// Without a thread to spare both run here, one after the other.
void RunOnTwoThreads(const std::function<void()>& first, const std::function<void()>& second);
