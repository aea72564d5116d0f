/*
 * Keeps a grid's columns, sort sequence and grouping levels as plain data keyed by field name
 * compared without case, and changes them the way header clicks and drags do. A view is built by
 * Clear, then Add or AddSchemaRow per schema row, then ApplyStoredPositions; while keys are added,
 * m_sortPlaces and m_groupPlaces hold their stored places so the keys fall into stored order
 * whatever the order of the columns. The reading methods resolve fields to model columns for
 * OrderKeys, Layout turns the state back into the stored values that SaveLayout writes to the
 * schema rows, and ExportLayout feeds the export. ReadStoredGridLayout runs the same building path
 * on a fresh object, without any grid.
 */
#include "uGridColumns.h"

#include "uAdoHelper.h"
#include "uDbEngine.h"
#include "uError.h"
#include "uLayout.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// The place of field in list, each entry named by name(entry), ignoring
// case; -1 when it is not there.
template <typename List, typename Name>
int indexOfField(const List& list, const QString& field, Name name)
{
    // The first entry whose name matches ignoring case wins, so a list holding a field twice
    // reports the earlier place.
    for (int i = 0; i < int(list.size()); ++i)
        if (name(list[i]).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Lets indexOfField search a plain QStringList such as groups, each entry being its own name.
const QString& itself(const QString& field) { return field; }

void removeField(QStringList& list, const QString& field)
{
    // Removes every entry equal to field ignoring case, not only the first.
    list.removeIf([&field](const QString& f) { return f.compare(field, Qt::CaseInsensitive) == 0; });
}

// The type's schema rows, the id as a literal: "SELECT * FROM [schema] WHERE
// s_module = 'Movie'" and what follows.
QString schemaRows(const QString& moduleId, const QString& rest)
{
    // The id goes in through StrLiteral as a quoted literal; rest is appended as it stands, so
    // callers pass an ORDER BY clause or a single space.
    return QStringLiteral("SELECT * FROM [schema] WHERE s_module = %1").arg(TExtAdoQuery::StrLiteral(moduleId)) + rest;
}

} // namespace

// --- Building ---------------------------------------------------------------

void TGridColumns::Clear()
{
    columns.clear();
    sort.clear();
    groups.clear();
    // The place records are reset too, so the next build does not sort its keys against places
    // left from an earlier one.
    m_sortPlaces.clear();
    m_groupPlaces.clear();
}

// Where a key stored at place goes among count keys whose stored places are
// places (taken as 0..count-1 once the keys changed otherwise): after every
// key not stored after it. Records place.
int TGridColumns::insertPlace(std::vector<int>& places, int count, int place)
{
    // A size that disagrees with count means the keys were changed by something other than Add
    // (SortBy, RemoveSort, SetSortSequence), so the recorded places no longer match; the present
    // keys are renumbered 0..count-1, keeping their current order.
    if (places.size() != size_t(count)) {
        places.resize(size_t(count));
        std::iota(places.begin(), places.end(), 0);
    }
    // upper_bound puts the new key after every key whose place is not greater, so equal places
    // stay in the order added. Example: places {0, 2, 2} and place 1 give index 1 and places {0,
    // 1, 2, 2}; place 2 would give index 3.
    const auto at = std::upper_bound(places.begin(), places.end(), place);
    const int index = int(at - places.begin());
    // The place is recorded at the same index as the key, so places stays sorted and the same
    // length as the key list.
    places.insert(at, place);
    return index;
}

void TGridColumns::Add(const TGridColumnDef& def)
{
    Column c;
    c.field = def.field;
    // An empty caption falls back to the field name.
    c.caption = def.caption.isEmpty() ? def.field : def.caption;
    c.altCaption = def.altCaption;
    c.visible = StoredYesNo(def.visible);
    // Without a stored width the column keeps DefaultWidth; a stored 0 or less becomes 75, and 1
    // to 19 becomes 20.
    if (!def.width.isNull())
        c.width = ClampedWidth(def.width.toInt());
    columns.push_back(c);
    if (!def.sort.isNull()) {
        const int v = def.sort.toInt();
        // The stored value is +(n + 1) or -(n + 1): -3 gives place 2 descending, while 0 gives
        // place -1 and adds no key.
        const int place = std::abs(v) - 1;
        // A field already in the sort sequence keeps its first key, so a field repeated in the
        // schema rows is sorted once.
        if (place >= 0 && SortIndex(c.field) < 0) {
            const auto order = v > 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
            // Passing sort.size() as the count lets insertPlace notice a sequence changed since
            // the last Add.
            sort.insert(insertPlace(m_sortPlaces, int(sort.size()), place), {c.field, order});
        }
    }
    if (!def.group.isNull()) {
        const int level = def.group.toInt();
        // A negative level means not grouped; a field already grouped keeps its first level.
        if (level >= 0 && !IsGroup(c.field))
            groups.insert(insertPlace(m_groupPlaces, int(groups.size()), level), c.field);
    }
}

bool TGridColumns::AddSchemaRow(const QString& field, const QString& caption, const QString& heading, const QVariantMap& row)
{
    // Rows whose type has no grid column are turned away before anything is added, so they leave
    // no column, sort key or group.
    if (!FieldTypeHasGridColumn(row.value(QStringLiteral("s_type")).toString()))
        return false;
    TGridColumnDef def;
    def.field = field;
    def.caption = caption;
    // Without a heading altCaption stays empty.
    if (!heading.isEmpty())
        def.altCaption = heading + QStringLiteral(": ") + caption;
    def.visible = row.value(QStringLiteral("s_grid_visible"));
    def.group = row.value(QStringLiteral("s_grid_group"));
    def.width = row.value(QStringLiteral("s_grid_width"));
    def.sort = row.value(QStringLiteral("s_grid_sort"));
    Add(def);
    return true;
}

bool TGridColumns::Move(const QString& field, int position)
{
    const int from = IndexOf(field);
    if (from < 0)
        return false;
    // from >= 0 proves there is at least one column, so the upper bound is never below 0.
    const int to = std::clamp(position, 0, int(columns.size()) - 1);
    if (from == to)
        return false;
    // Once the column is taken out, inserting at to leaves it exactly at index to. Example: [a, b,
    // c, d] with a moved to 2 gives [b, c, a, d].
    const Column c = columns.takeAt(from);
    columns.insert(to, c);
    return true;
}

bool TGridColumns::ApplyStoredPositions(const TDbConnection& conn, const QString& moduleId)
{
    // Rows come in ascending s_grid_pos, ties by editor order, so each move to a position p shifts
    // only columns at p and beyond while they sit there, leaving columns already placed lower
    // where they are.
    TDbReader reader(conn, schemaRows(moduleId, QStringLiteral(" ORDER BY s_grid_pos, s_ctl_pos")));
    bool moved = false;
    // Unknown fields and columns already in place make Move return false; the result is true when
    // any row moved its column.
    while (reader.Next())
        moved |= Move(reader.Text(QStringLiteral("s_field")), reader.Value(QStringLiteral("s_grid_pos")).toInt());
    return moved;
}

// --- Reading ----------------------------------------------------------------

int TGridColumns::IndexOf(const QString& field) const
{
    return indexOfField(columns, field, [](const Column& c) -> const QString& { return c.field; });
}

TGridColumns::Column* TGridColumns::Find(const QString& field)
{
    // The non-const overload reuses the const search; casting the result back is sound because
    // this object is not const here.
    return const_cast<Column*>(std::as_const(*this).Find(field));
}

const TGridColumns::Column* TGridColumns::Find(const QString& field) const
{
    const int i = IndexOf(field);
    // The pointer addresses an element of columns and holds only until columns is next changed.
    return i < 0 ? nullptr : &columns[i];
}

const TGridColumns::Column* TGridColumns::OfModelColumn(int modelColumn) const
{
    // Columns not bound to the source also hold -1, so a negative model column is refused rather
    // than matching them.
    if (modelColumn < 0)
        return nullptr;
    for (const Column& c : columns)
        if (c.modelColumn == modelColumn)
            return &c;
    return nullptr;
}

int TGridColumns::SortIndex(const QString& field) const
{
    return indexOfField(sort, field, [](const auto& key) -> const QString& { return key.first; });
}

Qt::SortOrder TGridColumns::GroupOrder(const QString& field) const
{
    const int i = SortIndex(field);
    // A grouped column takes its direction from its own sort key when it has one.
    return i < 0 ? Qt::AscendingOrder : sort[i].second;
}

QStringList TGridColumns::Fields() const
{
    QStringList fields;
    for (const Column& c : columns)
        fields << c.field;
    return fields;
}

void TGridColumns::OrderKeys(QVector<TGridSortKey>& groupLevels, QVector<TGridSortKey>& sortKeys) const
{
    groupLevels.clear();
    sortKeys.clear();
    // Groups come outermost first; fields without a column or not bound to the source are skipped.
    // A grouped field that also has a sort key appears in both lists.
    for (const QString& field : groups)
        if (const Column* c = Find(field); c && c->modelColumn >= 0)
            groupLevels.push_back({c->modelColumn, GroupOrder(field)});
    for (const auto& [field, order] : sort)
        if (const Column* c = Find(field); c && c->modelColumn >= 0)
            sortKeys.push_back({c->modelColumn, order});
}

// --- Sorting and grouping ---------------------------------------------------

bool TGridColumns::SortBy(const QString& field, Qt::SortOrder order, bool add)
{
    const Column* c = Find(field);
    if (!c)
        return false;
    // The column's own spelling of the field is stored, whatever case the caller used.
    const QString name = c->field;
    // A further key keeps an existing key's place in the sequence and changes only its order.
    if (add) {
        const int s = SortIndex(name);
        if (s >= 0)
            sort[s].second = order;
        else
            sort.push_back({name, order});
        return true;
    }
    // Sorting alone keeps only the keys of grouped columns other than field, then puts field last.
    // Example: [(g, asc), (a, desc)] with g grouped and SortBy(a, asc, false) gives [(g, asc), (a,
    // asc)].
    TGridSortSequence kept;
    for (const auto& key : std::as_const(sort))
        if (IsGroup(key.first) && key.first.compare(name, Qt::CaseInsensitive) != 0)
            kept.push_back(key);
    kept.push_back({name, order});
    sort = kept;
    return true;
}

Qt::SortOrder TGridColumns::ToggledOrder(const QString& field, bool add) const
{
    const int s = SortIndex(field);
    // Only keys of columns not grouped count, since grouped keys stay through a plain header
    // click.
    int ungroupedKeys = 0;
    for (const auto& key : sort)
        if (!IsGroup(key.first))
            ++ungroupedKeys;
    // A field not in the sequence never flips. Example: keys a and b, neither grouped, a clicked
    // without add: two ungrouped keys, no flip, so a becomes the only key, ascending.
    const bool flip = s >= 0 && (add || ungroupedKeys == 1 || IsGroup(field));
    // A flipped descending key becomes ascending, as does every case that does not flip.
    return flip && sort[s].second == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void TGridColumns::SetSortSequence(const TGridSortSequence& sequence)
{
    sort.clear();
    // Fields with no column are dropped and a repeated field keeps its first order; each kept key
    // takes the column's spelling.
    for (const auto& [field, order] : sequence)
        if (const Column* c = Find(field); c && SortIndex(field) < 0)
            sort.push_back({c->field, order});
}

bool TGridColumns::RemoveSort(const QString& field)
{
    const int s = SortIndex(field);
    if (s < 0)
        return false;
    sort.removeAt(s);
    return true;
}

bool TGridColumns::GroupBy(const QString& field, int level)
{
    Column* c = Find(field);
    if (!c)
        return false;
    const QString name = c->field;
    // Removing the field first makes regrouping a grouped column move it rather than list it
    // twice; the level is then clamped, a negative or too large level putting it innermost.
    removeField(groups, name);
    groups.insert(level < 0 ? groups.size() : std::min(level, int(groups.size())), name);
    c->visible = false; // a grouped column leaves the header
    return true;
}

bool TGridColumns::Ungroup(const QString& field)
{
    Column* c = Find(field);
    if (!c)
        return false;
    // True for any known field, grouped or not, and the column is shown either way.
    removeField(groups, field);
    c->visible = true;
    return true;
}

void TGridColumns::UngroupAll()
{
    // Each grouped column is made visible before the list is cleared.
    for (const QString& field : std::as_const(groups))
        if (Column* c = Find(field))
            c->visible = true;
    groups.clear();
}

// --- Storing and exporting --------------------------------------------------

QVector<TGridColumnLayout> TGridColumns::Layout() const
{
    QVector<TGridColumnLayout> out;
    for (int i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        TGridColumnLayout l;
        l.field = c.field;
        l.visible = c.visible;
        l.position = i;
        // The level is the field's place in groups, -1 when not grouped.
        l.group = indexOfField(groups, c.field, itself);
        l.width = c.width;
        const int s = SortIndex(c.field);
        if (s >= 0)
            l.sort = sort[s].second == Qt::AscendingOrder ? s + 1 : -(s + 1);
        out << l;
    }
    return out;
}

void TGridColumns::SaveLayout(TDbConnection& conn, const QString& moduleId) const
{
    Q_ASSERT_X(!moduleId.isEmpty(), "TGridColumns::SaveLayout", "the view was never loaded");
    if (moduleId.isEmpty())
        throw Exception("The grid layout cannot be saved: no collection type is loaded.");
    const QVector<TGridColumnLayout> layout = Layout();
    TDbRecordset schema(conn);
    // The single space adds no ordering; rows are matched to columns by field below.
    schema.Open(schemaRows(moduleId, QStringLiteral(" ")));
    const int fieldColumn = schema.CheckedFieldIndex(QStringLiteral("s_field"));
    for (int row = 0; row < schema.RecordCount(); ++row) {
        schema.SetRecNo(row);
        const QString field = schema.Value(row, fieldColumn).toString();
        const auto it = std::find_if(layout.begin(), layout.end(),
                                     [&field](const TGridColumnLayout& l) { return l.field.compare(field, Qt::CaseInsensitive) == 0; });
        // A row without a matching column is not edited.
        if (it == layout.end())
            continue;
        schema.Edit();
        schema.SetFieldValue(QStringLiteral("s_grid_visible"), it->visible);
        schema.SetFieldValue(QStringLiteral("s_grid_pos"), it->position);
        schema.SetFieldValue(QStringLiteral("s_grid_group"), it->group);
        schema.SetFieldValue(QStringLiteral("s_grid_width"), it->width);
        schema.SetFieldValue(QStringLiteral("s_grid_sort"), it->sort);
        schema.Post();
    }
    schema.Close();
}

QVector<TExportColumn> TGridColumns::ExportColumns() const
{
    QVector<TExportColumn> out;
    for (const Column& c : columns)
        if (Shown(c))
            out.push_back({c.field, c.caption});
    return out;
}

TStoredGridLayout TGridColumns::ExportLayout() const
{
    TStoredGridLayout layout;
    layout.columns = ExportColumns();
    for (const auto& [field, direction] : sort)
        layout.sort.push_back({field, direction == Qt::DescendingOrder});
    return layout;
}

QStringList TGridColumns::ExportQuery(const QString& moduleId) const
{
    const TStoredGridLayout layout = ExportLayout();
    return ExportStatementLines(moduleId, layout.Fields(), layout.sort);
}

// --- The stored layout, without a grid ---------------------------------------

TStoredGridLayout ReadStoredGridLayout(const TDbConnection& conn, const QString& moduleId)
{
    // A fresh object starts with empty place records, so stored sort places and levels are
    // honoured.
    TGridColumns columns;
    TDbReader rows(conn, schemaRows(moduleId, QStringLiteral(" ORDER BY s_ctl_pos, s_field")));
    while (rows.Next()) {
        const QString field = rows.Text(QStringLiteral("s_field"));
        QVariantMap row;
        // Only the keys AddSchemaRow reads are copied from each row.
        for (const char* key : {"s_type", "s_grid_visible", "s_grid_group", "s_grid_width", "s_grid_sort"})
            row.insert(QLatin1String(key), rows.Value(QLatin1String(key)));
        // No heading is passed, so altCaption stays empty; model columns stay -1, which
        // ExportLayout does not use.
        columns.AddSchemaRow(field, FieldCaption(field, rows.Text(QStringLiteral("s_group")), rows.Text(QStringLiteral("s_caption"))),
                             QString(), row);
    }
    columns.ApplyStoredPositions(conn, moduleId);
    return columns.ExportLayout();
}
