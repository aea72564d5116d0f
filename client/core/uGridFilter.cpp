/*
 * Tests source rows against the filter row's criteria. Prepare turns each criterion into a Check
 * that holds a copy of the criterion, its column store and, for text, either the operand's bound
 * among the order keys or the "contains" hits of every row. Accepts and AcceptedRows then test
 * rows by those checks, so Prepare has to run again after the criteria, the source or the record
 * set change. meets reads a value from the column store when there is one and the value is not
 * held in another form, and otherwise through the source model's EditRole. Plain text on a column
 * that is not text falls back to the cache of shown texts, which the Rows* methods keep aligned
 * with the source's rows.
 */
#include "uGridFilter.h"

#include "uCollation.h"

#include <QDate>

#include <cstdio>
#include <cstring>

namespace {

bool isNumberKind(ColumnKind k) { return k == ColumnKind::Integer || k == ColumnKind::Double || k == ColumnKind::Currency; }
bool isTextKind(ColumnKind k) { return k == ColumnKind::Text || k == ColumnKind::Memo; }

// Built from < alone, so two values that compare neither way give 0.
template <typename T> int threeWay(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A date-time value against the period [from, to): -1 before, 0 inside, 1 after.
int periodCompare(qint64 packed, qint64 from, qint64 to) { return packed < from ? -1 : (packed >= to ? 1 : 0); }

// The grid's text order, as the column stores' keys have it.
const TCollation& textCollation()
{
    // The collation is built once, on the first call, and is shared by every filter.
    static const TCollation collation;
    return collation;
}

} // namespace

TGridFilter::TGridFilter(KindOf kindOf) : m_kindOf(std::move(kindOf)) {}

TGridFilter::~TGridFilter() = default;

bool TGridFilter::AnySet() const
{
    for (const TGridCriterion& c : criteria)
        if (c.IsSet())
            return true;
    return false;
}

void TGridFilter::SetSource(const QAbstractItemModel* source)
{
    m_source = source;
    // The old checks go with the old source: until Prepare runs again, m_checks is empty and
    // Accepts takes every row.
    m_checks.clear();
    ForgetShown();
}

void TGridFilter::Prepare(const TDbRecordset* records, bool allRows)
{
    m_checks.clear();
    m_records = records;
    for (auto it = criteria.cbegin(); it != criteria.cend(); ++it) {
        // The bound starts unset and there are no hits. The store is null when no record set is
        // given, and every value is then read through the source model.
        Check check{it.key(), it.value(), records ? records->Store(it.key()) : nullptr, {0, false}, false, {}};
        const TGridCriterion& c = check.criterion;
        // Only the comparison ops lie between Equal and GreaterEqual. The operand's place among
        // the order keys is found once here, so each row compares one integer key instead of
        // collating text.
        if (check.store && isTextKind(c.kind) && c.op >= TGridCriterion::Equal && c.op <= TGridCriterion::GreaterEqual) {
            check.bound = check.store->textBound(c.operand);
            check.hasBound = true;
        }
        // The hits are made only for allRows. The callers that test single rows prepare without it
        // and leave hits empty, which meets then skips.
        if (allRows && check.store && isTextKind(c.kind) && c.op == TGridCriterion::Contains)
            check.hits = check.store->RowsContainingFolded(c.folded);
        m_checks.push_back(check);
    }
}

bool TGridFilter::newRecord(int sourceRow) const
{
    // In an updatable record set, a row whose RowId is negative counts as not yet stored.
    return m_records && m_records->Updatable() && m_records->RowId(sourceRow) < 0;
}

bool TGridFilter::Accepts(int sourceRow) const
{
    if (newRecord(sourceRow))
        return true; // a new record stays in sight until it is stored
    for (const Check& check : m_checks)
        if (!meets(sourceRow, check))
            return false;
    return true;
}

// Asking Accepts row by row in sorted order reads each column out of order,
// a cache miss per row and criterion.
std::vector<char> TGridFilter::AcceptedRows() const
{
    // Every check needs hits for all n rows and a store with no odd values. For example, a
    // "contains" on Title together with "Year > 1990" returns empty, because the Year check has no
    // hits, and the caller falls back to Accepts row by row.
    const size_t n = size_t(m_source ? m_source->rowCount() : 0);
    for (const Check& check : m_checks)
        if (check.hits.size() != n || !check.store || check.store->HasOdd())
            return {};
    // With no checks at all, every row stays accepted.
    std::vector<char> accepted(n, 1);
    for (const Check& check : m_checks)
        for (size_t r = 0; r < n; ++r)
            accepted[r] &= check.hits[r];
    for (size_t r = 0; r < n; ++r)
        if (newRecord(int(r)))
            accepted[r] = 1; // a new record stays in sight until it is stored
    return accepted;
}

QByteArray TGridFilter::shownText(int row, int column, ColumnKind kind) const
{
    const QModelIndex index = m_source->index(row, column);
    QString text = m_source->data(index, Qt::DisplayRole).toString();
    // The yyyy-MM-dd form follows a line break. A needle such as "2005-03" can then match whatever
    // the locale displays, and a needle without a line break cannot match across the two forms.
    if (kind == ColumnKind::DateTime) {
        const QDate date = m_source->data(index, Qt::EditRole).toDate();
        if (date.isValid())
            text += QLatin1Char('\n') + date.toString(Qt::ISODate);
    }
    return TColumnStore::FoldText(text);
}

bool TGridFilter::containsShown(int sourceRow, int column, const QByteArray& needle) const
{
    // A column's texts are made for all rows on its first use. Indexing them by sourceRow relies
    // on RowsInserted, RowsRemoved and RowsChanged keeping one entry per source row.
    auto it = m_shown.find(column);
    if (it == m_shown.end()) {
        std::vector<QByteArray> rows;
        const int n = m_source->rowCount();
        const ColumnKind kind = m_kindOf(column);
        rows.reserve(size_t(n));
        for (int r = 0; r < n; ++r)
            rows.push_back(shownText(r, column, kind));
        it = m_shown.emplace(column, std::move(rows)).first;
    }
    const QByteArray& text = it->second[size_t(sourceRow)];
    // An empty needle matches every row that reaches here, since null values were already turned
    // away.
    return needle.isEmpty() || text.contains(needle);
}

void TGridFilter::ForgetShown() { m_shown.clear(); }

void TGridFilter::RowsInserted(int first, int last)
{
    for (auto& [column, rows] : m_shown) {
        const ColumnKind kind = m_kindOf(column);
        std::vector<QByteArray> added;
        for (int r = first; r <= last; ++r)
            added.push_back(shownText(r, column, kind));
        // The new texts go in at first, so the later entries shift exactly as the source's rows
        // do.
        rows.insert(rows.begin() + first, added.begin(), added.end());
    }
}

void TGridFilter::RowsRemoved(int first, int last)
{
    for (auto& [column, rows] : m_shown)
        if (int(rows.size()) > last)
            rows.erase(rows.begin() + first, rows.begin() + last + 1);
}

void TGridFilter::RowsChanged(int first, int last)
{
    for (auto& [column, rows] : m_shown) {
        const ColumnKind kind = m_kindOf(column);
        // Rows past the end of the cache are skipped.
        for (int r = first; r <= last && r < int(rows.size()); ++r)
            rows[size_t(r)] = shownText(r, column, kind);
    }
}

bool TGridFilter::meets(int row, const Check& check) const
{
    const TGridCriterion& c = check.criterion;
    const int column = check.column;
    if (c.op == TGridCriterion::None)
        return true;
    if (c.op == TGridCriterion::Never)
        return false;
    const TColumnStore* store = check.store;
    // An odd value is held in another form than the store's typed array. The typed accessors below
    // are then bypassed and readValue is used instead.
    const bool odd = store && !store->isNull(row) && store->isOdd(row);
    QVariant value; // read through the source when the store cannot answer
    // The value is read at most once per call while it is not null: from the store when there is
    // one, else from the source's EditRole.
    auto readValue = [&]() -> const QVariant& {
        if (value.isNull())
            value = store ? store->value(row) : m_source->data(m_source->index(row, column), Qt::EditRole);
        return value;
    };
    const bool isNull = store ? store->isNull(row) : readValue().isNull();

    if (c.op == TGridCriterion::Blank || c.op == TGridCriterion::NotBlank) {
        bool blank = isNull;
        // For text and unknown kinds, an empty text counts as blank as well as null. So "=" on
        // Notes matches both null and "".
        if (!blank && (isTextKind(c.kind) || c.kind == ColumnKind::Unknown))
            blank = store && !odd && isTextKind(c.kind) ? store->textAt(row).isEmpty() : readValue().toString().isEmpty();
        return (c.op == TGridCriterion::Blank) == blank;
    }
    if (c.kind == ColumnKind::YesNo) {
        // Null counts as no. Equal tests for the same flag, and any other op tests for the
        // opposite flag.
        const bool flag = isNull ? false : (store && !odd ? store->intAt(row) != 0 : readValue().toBool());
        return c.op == TGridCriterion::Equal ? flag == c.flag : flag != c.flag;
    }
    if (c.op == TGridCriterion::Contains) {
        if (isNull)
            return false;
        // The precomputed hits hold for values in the store's own form only.
        if (!check.hits.empty() && !odd)
            return check.hits[size_t(row)] != 0;
        if (store && !odd && isTextKind(c.kind))
            return store->containsFolded(row, c.folded);
        // An integer's decimal digits are searched directly. For example, 1995 prints as "1995",
        // which contains "199". Double and currency values go through the shown text instead.
        if (store && !odd && c.kind == ColumnKind::Integer) {
            char digits[24];
            const int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(store->intAt(row)));
            return memmem(digits, size_t(length), c.folded.constData(), size_t(c.folded.size())) != nullptr;
        }
        return containsShown(row, column, c.folded);
    }
    // Comparisons: an empty value is unequal to everything and in no order.
    if (isNull)
        return c.op == TGridCriterion::NotEqual;
    int cmp = 0;
    if (isNumberKind(c.kind)) {
        double v = 0;
        if (store && !odd)
            v = c.kind == ColumnKind::Integer ? double(store->intAt(row)) : store->doubleAt(row);
        else {
            bool ok = false;
            v = readValue().toDouble(&ok);
            // A value that cannot be read as a number is unequal to the operand and in no order
            // with it.
            if (!ok)
                return c.op == TGridCriterion::NotEqual;
        }
        cmp = threeWay(v, c.number);
    } else if (c.kind == ColumnKind::DateTime) {
        const qint64 packed = store && !odd ? store->intAt(row) : TColumnStore::PackDateTime(readValue().toDateTime());
        if (packed == TColumnStore::NullKey)
            return c.op == TGridCriterion::NotEqual;
        // Example: for "=2005", from is the packed 2005-01-01 and to is the packed 2006-01-01. A
        // date in March 2005 gives 0, one in 2006 gives 1 and so meets ">2005".
        cmp = periodCompare(packed, c.from, c.to);
    } else if (check.hasBound) {
        const TColumnStore::TextBound bound = check.bound;
        const qint64 key = store->orderKey(row);
        // A key equal to the bound means equal only when the bound is exact. Otherwise the operand
        // falls between keys, and a row with that key sorts after it.
        cmp = key < bound.key ? -1 : (key > bound.key || !bound.exact ? 1 : 0);
    } else {
        // Without a store bound, the text is collated in the grid's order against the operand as
        // typed.
        cmp = textCollation().Compare(readValue().toString(), c.operand);
    }
    return c.Matches(cmp);
}
