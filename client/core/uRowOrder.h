#pragma once
// Ordering rows by integer keys, for the grid's sort and grouping over up to
// a few million rows: a stable least-significant-digit radix sort that reads
// each key array once per level and costs a few passes over the rows, where
// a comparison sort of a million rows takes ten times as long.
//
// Keys are the order keys of TColumnStore (ascending as they compare, the
// caller turns a descending key with ~key beforehand). Nothing here raises or
// keeps a pointer past the call.
#include <QtGlobal>
#include <vector>

// The rows 0..rowCount-1 except skip (-1: none), ordered by keys[0], then
// keys[1] and so on, then by row number. Every keys[k] holds rowCount values.
std::vector<int> OrderRowsByKeys(const std::vector<std::vector<qint64>>& keys, int rowCount, int skip = -1);
