/*
 * Keeps an editable in-memory copy of one module's schema rows, together with the tabs of entries
 * that lay them out, and writes both back. LoadFields reads the rows into m_rows and adds to each
 * an org_s_field column holding the field name as loaded. It also builds tabs of entries that
 * carry unique ids. The current row is edited through m_pending in the Browse, Edit and Insert
 * states, and StorePending commits it whenever the selection moves or a field is added. SaveFields
 * replaces the module's schema rows in one transaction, placing each by its tab and entry, and
 * rebuilds the record table by copying old columns under their loaded names with type conversion.
 * UnconvertibleValues lets the caller find the values that conversion would empty before saving.
 */
#include "uSchemaEditor.h"

#include "uFieldConversion.h"

#include <QRegularExpression>
#include <numeric>
#include <algorithm>
#include <csignal>

// These are the field types offered for s_type; newRow defaults to ShortText.
const QStringList TSchemaEditor::FieldTypes = {"ShortText", "LongText", "Number", "NumberF", "Number$", "DateTime", "Bool", "Image"};

namespace {

// This working-set column comes after all the schema table's columns and is never written. A
// renamed field finds its old record-table column through it.
const char* const OrgField = "org_s_field";

// Zero and false are not blank, only invalid, null or empty-string values.
bool isBlank(const QVariant& v) { return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); }

// A hidden hook for the tests that kill the program in the middle of a save:
// TOVRA_TEST_SAVE_STOP=<step> ends the process at once, as a crash would.
void testStop(const char* step)
{
    // The variable is read once per process, because the static is initialised on the first call.
    static const QByteArray stop = qgetenv("TOVRA_TEST_SAVE_STOP");
    if (!stop.isEmpty() && stop == step)
        std::raise(SIGKILL);
}

// The column type a field of type fieldType gets in its record table.
ColumnType targetType(const QString& fieldType)
{
    // Captures a type name and an optional size in parentheses: a declared type NAME(50) gives
    // NAME, 50 and a second capture present; plain NAME leaves the size uncaptured.
    static const QRegularExpression jetType(QStringLiteral("^(\\w+)(?:\\((\\d+)\\))?"));
    const QRegularExpressionMatch m = jetType.match(TDataMod::ColumnTypeForField(fieldType));
    return ColumnTypeFromDeclared(SqliteTypeForJet(m.captured(1), m.captured(2).toInt(), m.hasCaptured(2)));
}

} // namespace

TSchemaEditor::TSchemaEditor(TDataMod& data) : m_data(data) {}

QString TSchemaEditor::EntryCaption(const QString& field, const QVariant& group)
{
    // For example, group "Info" and field "Year" give "Info: Year"; a blank group gives just
    // "Year".
    return isBlank(group) ? field : group.toString() + ": " + field;
}

// --- loading -------------------------------------------------------------------------------

void TSchemaEditor::LoadFields(const QString& moduleId)
{
    // m_nextEntryId is not reset, so entry ids stay unique across loads.
    m_moduleId = moduleId;
    m_tabs.clear();
    m_rows.clear();
    m_headings.clear();
    m_row = -1;
    m_state = Browse;
    m_currentEntry = -1;

    // Ordering by s_ctl_pos restores the tab and entry order that placeRow encoded.
    TDbReader query(m_data.Conn, QStringLiteral("SELECT * FROM [schema] WHERE s_module = \"%1\" ORDER BY s_ctl_pos ").arg(moduleId));
    m_columns.clear();
    m_kinds.clear();
    for (int i = 0; i < query.FieldCount(); ++i) {
        m_columns << query.Column(i).name;
        m_kinds << query.Column(i).type.kind;
    }
    // Because it comes after every query column, writeSchemaRows can write just the columns before
    // orgColumn().
    m_columns << OrgField;
    while (query.Next()) {
        Row row(m_columns.size());
        for (int i = 0; i < query.FieldCount(); ++i)
            row[i] = query.Value(i);
        row[orgColumn()] = row[column("s_field")];
        m_rows.push_back(row);

        // An empty s_tab means the default tab. findTab matches captions case-insensitively, so
        // "Notes" and "notes" share one tab.
        const QString tabText = query.Value("s_tab").toString();
        const QString tabName = tabText.isEmpty() ? QString(DefaultTab) : tabText;
        int tab = findTab(tabName);
        if (tab < 0) {
            m_tabs.push_back({tabName, true, {}});
            tab = int(m_tabs.size()) - 1;
        }
        const QVariant group = query.Value("s_group");
        m_tabs[tab].entries.push_back(makeEntry(fieldOf(row), group));
        // Distinct non-blank group names are collected here and sorted once the loop ends.
        if (!isBlank(group) && !m_headings.contains(group.toString()))
            m_headings << group.toString();
    }
    m_headings.sort();

    // A module with no fields gets a default tab and a new field, so the editor opens in Insert
    // state on a blank row. Otherwise the first entry of the first tab is selected, if there is
    // one.
    if (m_tabs.isEmpty()) {
        m_tabs.push_back({DefaultTab, false, {}});
        NewField();
    } else if (!m_tabs.first().entries.isEmpty()) {
        MakeCurrent({0, 0});
    }
}

TSchemaEntry TSchemaEditor::makeEntry(const QString& field, const QVariant& group)
{
    return {m_nextEntryId++, field, EntryCaption(field, group)};
}

int TSchemaEditor::findTab(const QString& caption) const
{
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].caption.compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// --- the working set -----------------------------------------------------------------------

int TSchemaEditor::column(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TSchemaEditor::fieldOf(const Row& row) const { return row[column("s_field")].toString(); }

// Row indexes are sorted by field name, case-insensitively. The sort is stable, so equal names
// keep their load order. For example, names "b", "A", "c" at rows 0, 1, 2 give [1, 0, 2].
QVector<int> TSchemaEditor::IndexOrder() const
{
    QVector<int> order(int(m_rows.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return fieldOf(m_rows[size_t(a)]).compare(fieldOf(m_rows[size_t(b)]), Qt::CaseInsensitive) < 0;
    });
    return order;
}

QVariant TSchemaEditor::RowValue(int row, const QString& name) const
{
    const int c = column(name);
    // An unknown column or a row out of range gives an invalid QVariant.
    return row >= 0 && row < RowCount() && c >= 0 ? m_rows[size_t(row)][c] : QVariant();
}

// except lets StorePending look for a duplicate name without finding the row itself.
int TSchemaEditor::rowOfField(const QString& field, int except) const
{
    for (int i = 0; i < RowCount(); ++i)
        if (i != except && fieldOf(m_rows[size_t(i)]).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Only the defaults whose columns the schema table has are set.
TSchemaEditor::Row TSchemaEditor::newRow() const
{
    Row row(m_columns.size());
    auto set = [&](const char* name, const QVariant& v) {
        if (const int c = column(name); c >= 0)
            row[c] = v;
    };
    set("s_module", m_moduleId);
    set("s_type", "ShortText");
    set("s_grid_visible", true);
    set("s_grid_width", 75);
    set("s_grid_pos", 999);
    return row;
}

QVariant TSchemaEditor::Value(const QString& name) const
{
    const int c = column(name);
    if (m_row < 0 || c < 0)
        return QVariant();
    // While editing or inserting, the pending copy is read, so unsaved changes show.
    return m_state == Browse ? m_rows[size_t(m_row)][c] : m_pending[c];
}

void TSchemaEditor::SetValue(const QString& name, const QVariant& value)
{
    const int c = column(name);
    // The loaded-name column can't be set. The first edit copies the current row into m_pending
    // and enters Edit; in Insert state m_pending already holds the new row.
    if (m_row < 0 || c < 0 || c == orgColumn())
        return;
    if (m_state == Browse) {
        m_pending = m_rows[size_t(m_row)];
        m_state = Edit;
    }
    m_pending[c] = value;
}

bool TSchemaEditor::PickFromEnabled() const
{
    return Value("s_type").toString().compare("ShortText", Qt::CaseInsensitive) == 0;
}

void TSchemaEditor::StorePending()
{
    if (m_state == Browse)
        return;
    const QString name = m_pending[column("s_field")].toString();
    // An empty name discards the edit, and an inserted row is dropped.
    if (name.isEmpty()) {
        cancelPending();
        return;
    }
    // A duplicate name raises and leaves both the state and m_pending as they were.
    if (rowOfField(name, m_row) >= 0)
        throw Exception("Key violation.");
    // Empty strings are stored as null, so isBlank treats them the same as missing values.
    for (QVariant& v : m_pending)
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
            v = QVariant();
    m_rows[size_t(m_row)] = m_pending;
    m_state = Browse;
    // The entry follows the new name, because rowSelected finds a row by its entry's field.
    if (TSchemaEntry* entry = currentEntry())
        entry->field = name;
    refreshCurrentCaption();
}

void TSchemaEditor::cancelPending()
{
    if (m_state == Insert) {
        dropInsertedRow();
        return;
    }
    m_state = Browse;
    refreshCurrentCaption();
}

void TSchemaEditor::dropInsertedRow()
{
    // m_row is the inserted row here, appended by rowSelected.
    m_rows.erase(m_rows.begin() + m_row);
    m_row = -1;
    m_state = Browse;
    removeEntry(m_currentEntry);
    m_currentEntry = -1;
}

void TSchemaEditor::Undo()
{
    if (m_state != Browse)
        cancelPending();
}

void TSchemaEditor::refreshCurrentCaption()
{
    TSchemaEntry* entry = currentEntry();
    if (!entry || m_row < 0)
        return;
    // After a cancel the state is Browse, so the caption goes back to the stored row's values.
    entry->caption = EntryCaption(Value("s_field").toString(), Value("s_group"));
}

// --- the tab list --------------------------------------------------------------------------

TEntryPos TSchemaEditor::find(int entryId) const
{
    for (int t = 0; t < m_tabs.size(); ++t)
        for (int e = 0; e < m_tabs[t].entries.size(); ++e)
            if (m_tabs[t].entries[e].id == entryId)
                return {t, e};
    return {};
}

TSchemaEntry* TSchemaEditor::currentEntry()
{
    const TEntryPos pos = find(m_currentEntry);
    return pos.IsEntry() ? &m_tabs[pos.tab].entries[pos.entry] : nullptr;
}

void TSchemaEditor::removeEntry(int entryId)
{
    const TEntryPos pos = find(entryId);
    if (pos.IsEntry())
        m_tabs[pos.tab].entries.remove(pos.entry);
}

void TSchemaEditor::MakeCurrent(const TEntryPos& pos)
{
    // The target is kept by id, because StorePending may remove an entry and shift positions. If
    // the target itself is gone, nothing is selected.
    const int target = pos.IsEntry() ? m_tabs[pos.tab].entries[pos.entry].id : -1;
    StorePending(); // may drop an entry before pos: the target is kept by id
    rowSelected(find(target).IsEntry() ? target : -1);
}

void TSchemaEditor::rowSelected(int entryId)
{
    m_currentEntry = entryId;
    const TEntryPos pos = find(entryId);
    if (!pos.IsEntry())
        return;
    // When no row has the entry's field name, a fresh row is appended and the editor enters Insert
    // state with m_pending as its copy.
    m_row = rowOfField(m_tabs[pos.tab].entries[pos.entry].field);
    if (m_row >= 0)
        return;
    m_rows.push_back(newRow());
    m_row = RowCount() - 1;
    m_pending = m_rows.back();
    m_state = Insert;
}

void TSchemaEditor::NameTyped(const QString& text)
{
    if (TSchemaEntry* entry = currentEntry())
        entry->caption = EntryCaption(text, Value("s_group"));
}

void TSchemaEditor::NewField()
{
    StorePending();
    // The new entry goes right after the current one in its tab; with no current entry it goes at
    // the end of the first tab, which is created if there are no tabs.
    TEntryPos pos = CurrentEntry();
    if (pos.IsEntry()) {
        ++pos.entry;
    } else {
        if (m_tabs.isEmpty())
            m_tabs.push_back({DefaultTab, false, {}});
        pos = {0, int(m_tabs[0].entries.size())};
    }
    m_tabs[pos.tab].entries.insert(pos.entry, makeEntry(QString(), QVariant()));
    rowSelected(m_tabs[pos.tab].entries[pos.entry].id);
}

QString TSchemaEditor::DeleteQuestion() const
{
    const TEntryPos pos = CurrentEntry();
    if (!pos.IsEntry())
        return QString();
    return "Delete the [" + m_tabs[pos.tab].entries[pos.entry].caption + "] field? All data in this field will be deleted as well.";
}

void TSchemaEditor::DeleteField()
{
    if (!CurrentEntry().IsEntry())
        return;
    // Deleting changes only the working set; the record table loses the column when SaveFields
    // rebuilds it.
    if (m_state == Insert) {
        dropInsertedRow();
    } else {
        // The working set moves to the row that follows in index order, as a
        // table does after a delete.
        const QVector<int> order = IndexOrder();
        // For example, with index order [2, 0, 1], deleting row 0 (at = 1) picks order[2] = 1,
        // which is 0 once the row is erased. The last row in order falls back to the one before
        // it, and the only row leaves -1.
        const int at = int(order.indexOf(m_row));
        m_rows.erase(m_rows.begin() + m_row);
        m_state = Browse;
        removeEntry(m_currentEntry);
        m_currentEntry = -1;
        int next = at + 1 < order.size() ? order[at + 1] : (at > 0 ? order[at - 1] : -1);
        m_row = next > m_row ? next - 1 : next;
    }
}

int TSchemaEditor::NewTab(const QString& text)
{
    const QString caption = text.trimmed();
    if (caption.isEmpty())
        return -1;
    m_tabs.push_back({caption, false, {}});
    return int(m_tabs.size()) - 1;
}

QString TSchemaEditor::TabToRename() const
{
    const TEntryPos pos = CurrentEntry();
    if (!pos.IsEntry())
        return QString();
    // This raise also reaches RenameTab, which calls this method.
    if (m_tabs[pos.tab].caption == DefaultTab)
        throw Exception("The default tab cannot be renamed.");
    return m_tabs[pos.tab].caption;
}

void TSchemaEditor::RenameTab(const QString& text)
{
    const TEntryPos pos = CurrentEntry();
    // Empty text leaves the caption as it was.
    if (TabToRename().isEmpty() || text.isEmpty())
        return;
    m_tabs[pos.tab].caption = text;
}

void TSchemaEditor::MoveEntry(const TEntryPos& from, const TEntryPos& target)
{
    if (!from.IsEntry() || target.tab < 0 || target.tab >= m_tabs.size())
        return;
    // The moved entry goes before the target entry, kept by id because takeAt can shift positions
    // within one tab; a target that isn't an entry means the end of the tab. Dropping an entry
    // onto itself does nothing.
    const int targetId = target.IsEntry() ? m_tabs[target.tab].entries[target.entry].id : -1;
    if (targetId == m_tabs[from.tab].entries[from.entry].id)
        return;
    const TSchemaEntry moved = m_tabs[from.tab].entries.takeAt(from.entry);
    QVector<TSchemaEntry>& entries = m_tabs[target.tab].entries;
    const TEntryPos before = find(targetId);
    entries.insert(before.IsEntry() ? before.entry : int(entries.size()), moved);
}

void TSchemaEditor::MoveTab(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_tabs.size() || to >= m_tabs.size() || from == to)
        return;
    m_tabs.move(from, to);
}

// --- saving --------------------------------------------------------------------------------

QVector<TDbColumn> TSchemaEditor::oldColumns() const
{
    // With no record table the list is empty, so nothing is carried over and UnconvertibleValues
    // reports nothing.
    return m_data.Conn.TableExists(recordTable()) ? m_data.Conn.Columns(recordTable()) : QVector<TDbColumn>();
}

bool TSchemaEditor::carried(const Row& row, const QVector<TDbColumn>& old, ColumnType* from, ColumnType* to) const
{
    // A row is carried over only when it has a loaded name that matches an old column
    // case-insensitively. from and to are written only when this returns true.
    if (isBlank(row[orgColumn()]))
        return false;
    const QString org = row[orgColumn()].toString();
    const auto c = std::find_if(old.begin(), old.end(), [&](const TDbColumn& col) { return col.name.compare(org, Qt::CaseInsensitive) == 0; });
    if (c == old.end())
        return false; // the old table lacks the column: the field starts empty
    *from = c->type;
    *to = targetType(row[column("s_type")].toString());
    return true;
}

QVector<TUnconvertible> TSchemaEditor::UnconvertibleValues() const
{
    QVector<TUnconvertible> result;
    const QVector<TDbColumn> old = oldColumns();
    if (old.isEmpty())
        return result;
    // Conversion support is registered on the connection before the conditions it builds are run;
    // SaveFields does the same before its copy.
    FieldConversion::Register(m_data.Conn);
    for (int r : IndexOrder()) {
        const Row& row = m_rows[size_t(r)];
        ColumnType from, to;
        if (!carried(row, old, &from, &to) || !FieldConversion::Needed(from, to))
            continue;
        const QString org = "[" + row[orgColumn()].toString() + "]";
        const QString where = FieldConversion::FailsCondition(org, from, to);
        // Only fields with failing values are reported, each with at most three sample values.
        TDbReader count(m_data.Conn, QStringLiteral("SELECT count(*) FROM [%1] WHERE %2").arg(recordTable(), where));
        count.Next();
        TUnconvertible item{fieldOf(row), row[column("s_type")].toString(), count.Value(0).toInt(), {}};
        if (item.count == 0)
            continue;
        TDbReader samples(m_data.Conn, QStringLiteral("SELECT %1 FROM [%2] WHERE %3 LIMIT 3").arg(org, recordTable(), where));
        while (samples.Next())
            item.samples << DbValue::ToText(samples.Value(0), samples.Column(0).type.kind);
        result << item;
    }
    return result;
}

QString TSchemaEditor::ConversionQuestion(const QVector<TUnconvertible>& fields)
{
    QStringList lines;
    for (const TUnconvertible& f : fields) {
        QStringList quoted;
        for (const QString& s : f.samples)
            quoted << "\"" + (s.size() > 40 ? s.left(40) + "..." : s) + "\"";
        lines << QStringLiteral("The field [%1] holds %2 value(s) that cannot be converted to %3, for example %4.")
                     .arg(f.field)
                     .arg(f.count)
                     .arg(f.type, quoted.join(", "));
    }
    return lines.join('\n') + "\n\nThese values will be emptied. Save anyway?";
}

void TSchemaEditor::SaveFields(const TSaveHooks& hooks)
{
    // The current view is closed before the record table is renamed and rebuilt.
    if (hooks.closeCurrentView)
        hooks.closeCurrentView();
    FieldConversion::Register(m_data.Conn);
    {
        TDbTransaction transaction(m_data.Conn);
        // The schema rows are deleted, written again, and the table rebuilt inside one
        // transaction. The testStop points let tests kill the process at each stage to check what
        // a crash there leaves.
        m_data.Conn.Execute(QStringLiteral("DELETE * FROM [schema] WHERE s_module = \"%1\" ").arg(m_moduleId));
        testStop("schema-deleted");
        // These three columns are always copied. writeSchemaRows appends each carried field, with
        // its new name on the target side and the conversion of its old column on the source side.
        QString targetList = "rec_id, rec_dirty, rec_asin";
        QString sourceList = targetList;
        writeSchemaRows(targetList, sourceList);
        testStop("schema-written");
        rebuildRecordTable(targetList, sourceList);
        transaction.Commit();
    }
    testStop("committed");
    if (hooks.showCollection)
        hooks.showCollection(m_moduleId);
}

void TSchemaEditor::writeSchemaRows(QString& targetList, QString& sourceList) const
{
    const int stored = orgColumn(); // every column but org_s_field
    QStringList names, marks;
    for (int c = 0; c < stored; ++c) {
        names << QuoteIdentifier(m_columns[c]);
        marks << "?";
    }
    TDbStatement insert(m_data.Conn, QStringLiteral("INSERT INTO \"schema\" (%1) VALUES (%2)").arg(names.join(", "), marks.join(", ")));
    const QVector<TDbColumn> old = oldColumns();
    // Rows are written in index order. placeRow works on a copy, so m_rows keeps its loaded
    // placement.
    for (int r : IndexOrder()) {
        Row row = m_rows[size_t(r)];
        ColumnType from, to;
        if (carried(row, old, &from, &to)) {
            targetList += ", [" + fieldOf(row) + "]";
            sourceList += ", " + FieldConversion::Expression("[" + row[orgColumn()].toString() + "]", from, to);
        }
        placeRow(row);
        insert.Reset();
        for (int c = 0; c < stored; ++c)
            insert.Bind(c + 1, row[c], m_kinds[c]);
        insert.Step();
    }
}

void TSchemaEditor::placeRow(Row& row) const
{
    const QString field = fieldOf(row);
    for (int t = 0; t < m_tabs.size(); ++t) {
        for (int e = 0; e < m_tabs[t].entries.size(); ++e) {
            // Fields match case-sensitively here. A row without a matching entry keeps the
            // s_ctl_pos and s_tab it had.
            if (m_tabs[t].entries[e].field != field)
                continue;
            if (const int c = column("s_ctl_pos"); c >= 0)
                row[c] = t * 100 + e;
            if (const int c = column("s_tab"); c >= 0)
                row[c] = m_tabs[t].caption == DefaultTab ? QVariant() : QVariant(m_tabs[t].caption);
            return;
        }
    }
}

void TSchemaEditor::rebuildRecordTable(const QString& targetList, const QString& sourceList)
{
    const bool existed = m_data.Conn.TableExists(recordTable());
    // The old table is renamed to temp, and EnsureRecordTable then builds the new one from the
    // schema just written. Data is copied only if an old table existed, and temp is dropped
    // afterwards.
    if (existed) {
        m_data.Conn.RenameTable(recordTable(), "temp");
        testStop("renamed");
    }
    m_data.EnsureRecordTable(m_moduleId);
    testStop("created");
    if (!existed)
        return;
    m_data.Conn.Execute(QStringLiteral("INSERT INTO personal_%1 (%2) SELECT %3 FROM temp").arg(m_moduleId, targetList, sourceList));
    testStop("copied");
    m_data.Conn.Execute("DROP TABLE temp");
    testStop("dropped");
}
