#pragma once
// A model column's kind and order keys read through data() (Qt::EditRole),
// for grids whose rows are not a record set's rows (TGridSortFilter without
// column stores). The keys order as the column stores' keys do: empty
// values first, texts in the grid's collation ignoring case, numbers and
// dates by value, yes/no as 0 and 1, pictures by size. Nothing here raises.
#include "uDbEngine.h"

#include <QAbstractItemModel>

#include <vector>

// The kind of the column's first value that is not empty; Unknown if none.
ColumnKind ModelColumnKind(const QAbstractItemModel& model, int column);

// One key per row; month: date-times by their month.
std::vector<qint64> ModelOrderKeys(const QAbstractItemModel& model, int column, bool month);
