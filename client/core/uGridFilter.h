#pragma once
// The filter row's criteria applied to a grid's source rows (TGridSortFilter
// keeps the rows they accept). Nothing here raises.
#include "uDbEngine.h"
#include "uGridCriterion.h"

#include <QAbstractItemModel>
#include <QMap>

#include <functional>
#include <map>
#include <vector>

// The criteria of the filter row's columns, made ready for a pass over the
// rows (Prepare): a text column's bound among its order keys for a
// comparison, and its hits for every row at once for "contains". Rows are
// read from the record set's column stores when the grid shows the record
// set's rows and columns as they are, else through the source model; for
// plain text on a column that is not text, the folded texts the rows show
// are kept and follow the source's rows as they come, go and change.
//
// A record that is not stored yet is accepted whatever the criteria.
//
// Ownership: holds neither the source model nor the record set; each must
// outlive its use (until SetSource or Prepare is given another).
class TGridFilter {
public:
    using KindOf = std::function<ColumnKind(int column)>;

    explicit TGridFilter(KindOf kindOf);
    ~TGridFilter();

    QMap<int, TGridCriterion> criteria; // parsed, for columns with a criterion
    bool AnySet() const;

    // The rows' model; the shown texts kept for another are dropped.
    void SetSource(const QAbstractItemModel* source);
    // records: the record set whose stores hold the source's rows, or null.
    // allRows: also each text column's "contains" hits for every row, for
    // AcceptedRows.
    void Prepare(const TDbRecordset* records, bool allRows = false);
    bool Accepts(int sourceRow) const; // by the criteria prepared last
    // Per source row: whether Accepts holds, made criterion by criterion in
    // row order from their hits; empty where a criterion has none (Accepts
    // then, row by row), or values held in another form that the hits may
    // see otherwise than Accepts.
    std::vector<char> AcceptedRows() const;

    // The shown texts kept: dropped, or following the source's rows.
    void ForgetShown();
    void RowsInserted(int first, int last);
    void RowsRemoved(int first, int last);
    void RowsChanged(int first, int last);

private:
    // One criterion ready to test rows: its column's store (when the rows
    // are the record set's) and, for text comparisons, where its operand
    // falls among the keys.
    struct Check {
        int column;
        TGridCriterion criterion;
        const TColumnStore* store;
        TColumnStore::TextBound bound;
        bool hasBound;
        std::vector<char> hits; // Contains on a text store, for a pass over all rows: per source row
    };

    bool meets(int sourceRow, const Check& check) const;
    bool containsShown(int sourceRow, int column, const QByteArray& needle) const;
    QByteArray shownText(int sourceRow, int column, ColumnKind kind) const;
    bool newRecord(int sourceRow) const;

    KindOf m_kindOf;
    const QAbstractItemModel* m_source = nullptr;
    const TDbRecordset* m_records = nullptr;
    std::vector<Check> m_checks;
    // The folded text each row of a column shows (for dates also the
    // yyyy-MM-dd form), per column, made when first asked.
    mutable std::map<int, std::vector<QByteArray>> m_shown;
};
