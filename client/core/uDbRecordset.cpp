// The updatable client-side cursor of the engine layer (declared in uDbEngine.h).
#include "uDbEngine.h"

#include "uReadingKeys.h"
#include "uRecordReader.h"

#include <QCoreApplication>
#include <sqlite3.h>

#include <algorithm>

namespace {

// A table of the file, not a view: only those take rows back.
bool isPlainTable(const TDbConnection& conn, const QString& name)
{
    // Asks the catalogue on each call and compares kind with "TABLE", so a query over a view never
    // gets m_table set and stays read-only.
    const QVector<TDbTableInfo> tables = conn.Tables();
    return std::any_of(tables.begin(), tables.end(), [&](const TDbTableInfo& t) {
        return t.kind == "TABLE" && t.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// The connection is held by reference and must outlive the recordset.
TDbRecordset::TDbRecordset(TDbConnection& conn, QObject* parent) : QObject(parent), m_conn(conn) {}

TDbRecordset::~TDbRecordset()
{
    // stopReader also raises m_generation, so blocks the worker already queued are ignored by
    // takeBlock.
    stopReader(); // while this object can still take the worker's calls
}

void TDbRecordset::requireActive() const
{
    if (m_state == dsInactive)
        throw Exception("Operation is not allowed when the object is closed.");
}

void TDbRecordset::requireUpdatable() const
{
    requireActive();
    if (!Updatable())
        throw Exception("The query cannot be updated: it does not read one table.");
}

void TDbRecordset::requireCurrent() const
{
    requireActive();
    // An empty recordset has m_current -1, so every current-row operation on it raises here.
    if (m_current < 0 || m_current >= RecordCount())
        throw Exception("Either BOF or EOF is True, or the current record has been deleted.");
}

void TDbRecordset::setState(State s)
{
    // Setting the same state again emits nothing.
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

// Takes effect only at the next Open. Names are matched ignoring case there, and names the table
// lacks match nothing.
void TDbRecordset::SetReadColumns(const QStringList& fields) { m_readColumns = fields; }

// The select-list entry that reads a column: pictures only as their size.
QString TDbRecordset::readExpression(int col) const
{
    // For a picture column the entry is length() of the quoted name, so the store holds the byte
    // count; the bytes themselves come from fetchPicture.
    const QString name = QuoteIdentifier(m_columns[col].name);
    return m_columns[col].type.kind == ColumnKind::LongBinary ? QStringLiteral("length(%1)").arg(name) : name;
}

void TDbRecordset::Open(const QString& jetSql)
{
    // Close stops any reader and empties the rows, so Open always starts from nothing.
    Close();
    const QString sql = TranslateJetSql(jetSql);
    TSingleTableSelect parsed;
    QString readSql = sql;
    m_table.clear();
    m_selectList.clear();
    m_allColumns = false;
    QVector<TDbColumn> tableColumns;
    std::vector<char> loaded;
    // Only a single-table select over a plain table is updatable. Otherwise m_table stays empty,
    // the translated query is read as it is, and rows carry no row id.
    if (ParseSingleTableSelect(sql, &parsed) && isPlainTable(m_conn, parsed.table)) {
        m_table = parsed.table;
        QString list = parsed.list;
        // Only "*" is spelled out; an explicit select list is kept as written, and all its columns
        // are loaded.
        if (list == "*") {
            // Spell the columns out so that pictures are measured, not read,
            // and columns read late are left out.
            tableColumns = m_conn.Columns(m_table);
            QStringList parts;
            for (const TDbColumn& c : tableColumns) {
                // For example, with read columns {"Title"} on a table of Title, Cover and Notes,
                // loaded becomes 1,0,0 and the list holds only the quoted Title.
                const bool read = m_readColumns.isEmpty() || m_readColumns.contains(c.name, Qt::CaseInsensitive);
                loaded.push_back(read ? 1 : 0);
                if (!read)
                    continue;
                const bool isPicture = c.type.kind == ColumnKind::LongBinary;
                parts << (isPicture ? QStringLiteral("length(%1)").arg(QuoteIdentifier(c.name)) : QuoteIdentifier(c.name));
            }
            // NULL keeps the statement valid when no column is read; no store is then loaded, so
            // appendRowFrom takes only the row id.
            list = parts.isEmpty() ? QStringLiteral("NULL") : parts.join(QLatin1String(", "));
            m_allColumns = true;
        }
        m_selectList = list;
        // The row id comes first, at result column 0, and the fields from column 1. parsed.rest
        // carries any WHERE or ORDER BY.
        readSql = QStringLiteral("SELECT _ROWID_, %1 FROM %2%3").arg(list, QuoteIdentifier(m_table), parsed.rest);
    }
    m_sql = jetSql;
    forgetLateValues();
    m_loadError.clear();
    // Background reading is tried only for a spelled-out "*". When startReader declines, the rows
    // are read here instead.
    if (m_allColumns && m_readInBackground && startReader(parsed.rest))
        return;
    // Views drop what they hold of the old rows before the columns are replaced.
    emit aboutToReset();
    try {
        TDbStatement st(m_conn, readSql);
        // Skips the row-id column that only updatable queries have.
        const int first = m_table.isEmpty() ? 0 : 1;
        m_columns.clear();
        m_store.clear();
        m_loaded.clear();
        // Spelled-out columns come from the catalogue with their loaded flags; otherwise the
        // statement's own columns are taken, all loaded.
        if (!tableColumns.isEmpty()) {
            m_columns = tableColumns;
            m_loaded = loaded;
        } else {
            for (int i = first; i < st.ColumnCount(); ++i)
                m_columns.push_back({st.ColumnName(i), ColumnTypeFromDeclared(st.ColumnDeclaredType(i))});
            m_loaded.assign(size_t(m_columns.size()), 1);
        }
        const bool spelled = !tableColumns.isEmpty();
        for (int k = 0; k < m_columns.size(); ++k)
            m_store.emplace_back(m_columns[k].type.kind, spelled && m_columns[k].type.kind == ColumnKind::LongBinary);
        while (st.Step())
            appendRowFrom(st);
    } catch (...) {
        m_rowids.clear();
        m_store.clear();
        m_loaded.clear();
        m_columns.clear();
        m_table.clear();
        emit reset();
        throw;
    }
    // The first row becomes current when there is one.
    m_current = m_rowids.empty() ? -1 : 0;
    m_eof = m_rowids.empty();
    m_state = dsBrowse;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

// Starts reading the rows of m_table on a worker; false when the query or
// the connection does not allow it (the rows are then read here).
bool TDbRecordset::startReader(const QString& rest)
{
    // A query with WHERE or ORDER BY, or a connection with no file, returns false before anything
    // is changed.
    const QString file = workerFile();
    if (!rest.trimmed().isEmpty() || file.isEmpty())
        return false;
    // Every column of the table is taken from the catalogue, whatever m_readColumns names.
    QVector<TDbColumn> columns = m_conn.Columns(m_table);
    std::vector<TRecordReaderColumn> read;
    emit aboutToReset();
    m_columns = columns;
    m_store.clear();
    m_loaded.clear();
    m_inReader.clear();
    for (int c = 0; c < m_columns.size(); ++c) {
        const ColumnKind kind = m_columns[c].type.kind;
        const bool picture = kind == ColumnKind::LongBinary;
        const bool load = m_readColumns.isEmpty() || m_readColumns.contains(m_columns[c].name, Qt::CaseInsensitive);
        // Each column gets an empty store. m_inReader marks those whose values arrive in blocks; a
        // column loaded later is loaded but not in the reader, and takeBlock reads its part
        // itself.
        m_store.emplace_back(kind, picture);
        m_loaded.push_back(load ? 1 : 0);
        m_inReader.push_back(load ? 1 : 0);
        if (load)
            read.push_back({readExpression(c), kind, picture});
    }
    m_readingKeys.reset();
    m_loading = true;
    // The generation tags this reader's callbacks; any later stopReader raises it, so what this
    // reader still posts is dropped.
    const quint64 generation = ++m_generation;
    m_reader = std::make_unique<TRecordReader>(
        file, m_table, read,
        [this, generation](std::shared_ptr<TRecordBlock> block) {
            // The callbacks run on the worker and only queue the work to this object, so stores
            // are touched on the user-interface thread alone.
            QMetaObject::invokeMethod(this, [this, generation, block] { takeBlock(block, generation); }, Qt::QueuedConnection);
        },
        [this, generation](const QString& error) {
            QMetaObject::invokeMethod(this, [this, generation, error] { readerFinished(error, generation); }, Qt::QueuedConnection);
        });
    // There is no row yet; the first block makes row 0 current.
    m_current = -1;
    m_eof = true;
    m_state = dsBrowse;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
    return true;
}

void TDbRecordset::takeBlock(const std::shared_ptr<TRecordBlock>& block, quint64 generation)
{
    // Drops blocks of a stopped reader, blocks after the end, and empty blocks.
    if (generation != m_generation || !m_loading || block->rowids.empty())
        return;
    const int first = RecordCount();
    const int last = first + int(block->rowids.size()) - 1;
    emit rowsAboutToBeInserted(first, last);
    // Only a block that reports the table's row count reserves room and decides on keys. For
    // example, 200,000 rows is at least KeysWhileReadingFrom, so one text column is keyed block by
    // block.
    if (block->tableRows > 0) {
        reserveRows(*block);
        if (block->tableRows >= KeysWhileReadingFrom)
            startReadingKeys();
    }
    m_rowids.insert(m_rowids.end(), block->rowids.begin(), block->rowids.end());
    size_t k = 0;
    for (size_t c = 0; c < m_store.size(); ++c) {
        if (m_inReader[c]) {
            // The keys being made get the block's text and hold the block itself.
            if (m_readingKeys && c == m_readingKeysCol)
                m_readingKeys->Add(block->stores[k].textSource(), block);
            // k advances only over reader columns, in table order, which is the order startReader
            // listed them for the worker.
            m_store[c].appendStore(std::move(block->stores[k++]));
        } else if (m_loaded[c]) {
            // Loaded since the reading began: this block's part from here.
            const QString range = QStringLiteral(" WHERE _ROWID_ BETWEEN %1 AND %2").arg(block->rowids.front()).arg(block->rowids.back());
            try {
                m_store[c].appendStore(readColumn(int(c), block->rowids, range));
            } catch (const Exception& e) {
                qWarning("%s", qPrintable(e.message()));
                // With every id -1 nothing is matched, so the block's part is all nulls and the
                // rows stay aligned. Mark 2 lets Store read nulls while Value still fetches the
                // real values late.
                m_store[c].appendStore(readColumn(int(c), std::vector<qint64>(block->rowids.size(), -1), range));
                m_loaded[c] = 2;
            }
        }
    }
    emit rowsInserted(first, last);
    // The first block to arrive makes row 0 current.
    if (m_current < 0) {
        m_current = 0;
        m_eof = false;
        emit currentChanged(m_current);
    }
}

// Room for the whole table at once, read by the first block: growing a
// million rows block by block would leave the arrays up to twice their size
// and copy them over and over.
void TDbRecordset::reserveRows(const TRecordBlock& first)
{
    // For example, 1,000,000 table rows reserve 1,015,625, a 1/64 margin, capped at half of
    // INT_MAX.
    const qint64 rows = std::min<qint64>(first.tableRows + first.tableRows / 64, std::numeric_limits<int>::max() / 2);
    // takeBlock passes only non-empty blocks, so this never divides by zero. A first block of
    // 10,000 rows gives a scale near 101.6 for the sample's text bytes.
    const double scale = double(rows) / double(first.rowids.size());
    m_rowids.reserve(size_t(rows));
    size_t k = 0;
    for (size_t c = 0; c < m_store.size(); ++c)
        if (m_inReader[c]) {
            const TColumnStore& sample = first.stores[k++];
            m_store[c].reserve(int(rows), qsizetype(double(sample.textBytes()) * scale));
        }
}

// One text column of a large table gets its keys made as its blocks come:
// the first named among the columns to read (a module names its title
// first), else the table's first.
void TDbRecordset::startReadingKeys()
{
    // Names in m_readColumns come first (unknown names give -1 and are skipped), then every column
    // in table order. The first text column the reader reads whose store uses text keys is chosen.
    std::vector<int> candidates;
    for (const QString& name : m_readColumns)
        candidates.push_back(FieldIndex(name));
    for (int c = 0; c < m_columns.size(); ++c)
        candidates.push_back(c);
    for (const int c : candidates)
        if (c >= 0 && m_inReader[size_t(c)] && m_store[size_t(c)].kind() == ColumnKind::Text && m_store[size_t(c)].usesTextKeys()) {
            m_readingKeys = std::make_shared<TReadingKeys>();
            m_readingKeysCol = size_t(c);
            return;
        }
}

void TDbRecordset::readerFinished(const QString& error, quint64 generation)
{
    // Ignores the end of a stopped reader, or an end already handled.
    if (generation != m_generation || !m_loading)
        return;
    m_loading = false;
    m_loadError = error;
    m_reader.reset();
    // A large collection's first sort or grouping by a shown text column
    // then finds its keys made while the user looked at the grid.
    // The column keyed while reading comes first: its keys are nearly made.
    std::vector<TColumnStore*> loaded;
    std::vector<TColumnStore::KeysMaker> makers;
    const bool keyed = m_readingKeys != nullptr;
    // The keys made while reading are moved into a maker that finishes them over the whole column,
    // which leaves m_readingKeys empty.
    if (keyed) {
        loaded.push_back(&m_store[m_readingKeysCol]);
        makers.emplace_back([reading = std::move(m_readingKeys)](const TTextSource& whole, const std::atomic<bool>* unwanted) {
            return reading->Finish(whole, unwanted);
        });
    }
    for (size_t c = 0; c < m_store.size(); ++c)
        if (m_loaded[c] && !(keyed && c == m_readingKeysCol))
            loaded.push_back(&m_store[c]);
    // Runs after m_loading is false, so the makers are set up before loadingFinished reaches
    // listeners.
    TColumnStore::PrepareOrderKeys(loaded, makers);
    emit loadingFinished();
}

void TDbRecordset::WaitForLoad()
{
    if (!m_loading)
        return;
    // Join waits until the worker has posted everything; sendPostedEvents then runs the queued
    // takeBlock and readerFinished calls at once.
    if (m_reader)
        m_reader->Join();
    // The blocks and the end were posted to this object: take them now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (m_loading) { // events of this thread are not being delivered (no event loop)
        m_loading = false;
        m_reader.reset();
        m_readingKeys.reset();
    }
}

void TDbRecordset::ReadColumnAside(int col)
{
    // Skips a closed recordset, a bad or read column, a second column while one is read aside, and
    // reading still in progress.
    if (m_state == dsInactive || col < 0 || col >= m_columns.size() || m_loaded[size_t(col)] || m_aside || m_loading)
        return;
    const QString file = workerFile();
    // sqlite3_get_autocommit is zero inside a transaction.
    if (m_table.isEmpty() || !m_allColumns || file.isEmpty() || !sqlite3_get_autocommit(m_conn.Handle()))
        return; // uncommitted writes would not be seen by another connection
    const ColumnKind kind = m_columns[col].type.kind;
    // The serial tells this worker's end from a later worker's, so a queued end takes only its own
    // column.
    const quint64 serial = ++m_asideCount;
    m_asideCol = col;
    // The change count is saved here so that takeColumnAside can see any write made on this
    // connection since.
    m_asideChanges = sqlite3_total_changes(m_conn.Handle());
    m_aside = std::make_unique<TColumnReading>(file, m_table, TRecordReaderColumn{readExpression(col), kind, kind == ColumnKind::LongBinary},
                                               [this, serial] {
                                                   QMetaObject::invokeMethod(
                                                       this,
                                                       [this, serial] {
                                                           if (m_aside && m_asideCount == serial) // not taken or dropped since
                                                               takeColumnAside();
                                                       },
                                                       Qt::QueuedConnection);
                                               });
}

// Waits for the worker and takes its column where it still matches the rows:
// nothing written on this connection since it began, the same rows.
void TDbRecordset::takeColumnAside()
{
    if (!m_aside)
        return;
    m_aside->Join();
    // Moved out, so m_aside is empty whether or not the column is taken.
    const std::unique_ptr<TColumnReading> aside = std::move(m_aside);
    // Any insert, update or delete on this connection changes the total, and any added or removed
    // row changes m_rowids; either way the column is dropped and LoadColumn reads it when needed.
    const bool unchanged = m_asideChanges == sqlite3_total_changes(m_conn.Handle()) && aside->rowids == m_rowids;
    if (!aside->error.isEmpty() || !unchanged || m_loaded[size_t(m_asideCol)])
        return; // read when needed
    takeColumn(m_asideCol, std::move(aside->store));
}

void TDbRecordset::dropColumnAside()
{
    if (m_aside)
        m_aside->Stop();
    m_aside.reset();
}

void TDbRecordset::stopReader()
{
    dropColumnAside();
    // Raised before stopping, so blocks already queued are dropped.
    ++m_generation;
    if (m_reader)
        m_reader->Stop();
    m_reader.reset();
    m_readingKeys.reset();
    // With m_loading false, readerFinished also ignores a late end.
    m_loading = false;
}

void TDbRecordset::appendRowFrom(TDbStatement& st)
{
    const int first = m_table.isEmpty() ? 0 : 1;
    // Updatable queries read the row id from result column 0; others store -1.
    m_rowids.push_back(first ? sqlite3_column_int64(st.Raw(), 0) : -1);
    int i = first;
    // The result column advances only for loaded stores, matching a select list that left late
    // columns out.
    for (size_t k = 0; k < m_store.size(); ++k)
        if (m_loaded[k])
            m_store[k].appendFrom(st.Raw(), i++);
}

void TDbRecordset::Close()
{
    // Runs even when the recordset is closed, and does nothing when no worker exists.
    stopReader();
    if (m_state == dsInactive)
        return;
    emit aboutToReset();
    m_rowids.clear();
    // Frees the room that reserveRows may have reserved for a whole table.
    m_rowids.shrink_to_fit();
    m_store.clear();
    m_store.shrink_to_fit();
    m_loaded.clear();
    forgetLateValues();
    m_columns.clear();
    m_current = -1;
    m_eof = true;
    // A pending change is dropped, not stored.
    clearPending();
    m_state = dsInactive;
    emit reset();
    emit stateChanged(m_state);
}

void TDbRecordset::clearPending()
{
    m_pending.clear();
    m_changed.clear();
    m_modified = false;
}

// Before the current record changes: a pending change that changed something
// is stored, one that changed nothing is dropped.
void TDbRecordset::checkBrowseMode()
{
    if (m_state == dsBrowse)
        return;
    // Post may raise; the edit then stays pending and the caller does not move.
    if (m_modified)
        Post();
    else
        Cancel();
}

void TDbRecordset::Requery()
{
    requireActive();
    checkBrowseMode();
    // With no current row, RowId(-1) gives -1 and nothing is looked up.
    const qint64 keep = RowId(m_current);
    // A copy, so that Open's argument is not the member that Open assigns.
    const QString sql = m_sql;
    Open(sql);
    WaitForLoad(); // the current record is looked up among all rows
    if (keep < 0)
        return;
    // A linear search. When the row is gone, row 0 as set by Open stays current.
    const auto it = std::find(m_rowids.begin(), m_rowids.end(), keep);
    if (it != m_rowids.end())
        moveTo(int(it - m_rowids.begin()));
}

int TDbRecordset::FieldIndex(const QString& name) const
{
    // The first column whose name matches wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDbRecordset::CheckedFieldIndex(const QString& name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw Exception::fmt("Item cannot be found in the collection: field '%1'.", name);
    return i;
}

// Gives -1 out of range, including for the -1 of an empty recordset.
qint64 TDbRecordset::RowId(int row) const { return row >= 0 && row < RecordCount() ? m_rowids[row] : -1; }

QVariant TDbRecordset::fetchPicture(qint64 rowid, int col) const
{
    // Reads one picture's bytes by row id; null when no row has that id.
    TDbStatement st(m_conn, QStringLiteral("SELECT %1 FROM %2 WHERE _ROWID_ = ?").arg(QuoteIdentifier(m_columns[col].name), QuoteIdentifier(m_table)));
    st.Bind(1, rowid, ColumnKind::Integer);
    return st.Step() ? st.ColumnValue(0, ColumnKind::LongBinary) : QVariant();
}

// Rows whose late values one query fetches: enough for a screenful of
// cards or a pass over the rows, few enough for a jump to one record.
constexpr int LateBlockRows = 32;
// m_late is cleared whole once it holds 8 × 32 = 256 rows.
constexpr int LateBlocksKept = 8;

void TDbRecordset::fetchLateBlock(int row) const
{
    QStringList list;
    QVector<int> cols;
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_loaded[size_t(c)] != 1) {
            list << readExpression(c);
            cols << c;
        }
    // For example, row 70 gives rows 64 to 95, cut at RecordCount.
    const int first = row - row % LateBlockRows;
    const int last = std::min(RecordCount(), first + LateBlockRows);
    QStringList marks;
    for (int r = first; r < last; ++r)
        marks << QStringLiteral("?");
    // Cleared before the fetch, so the block just asked for always stays.
    if (m_late.size() >= LateBlocksKept * LateBlockRows) // a screenful of rows stays
        forgetLateValues();
    TDbStatement st(m_conn, QStringLiteral("SELECT _ROWID_, %1 FROM %2 WHERE _ROWID_ IN (%3)")
                                .arg(list.join(QLatin1String(", ")), QuoteIdentifier(m_table), marks.join(QLatin1String(", "))));
    for (int r = first; r < last; ++r)
        st.Bind(r - first + 1, m_rowids[size_t(r)], ColumnKind::Integer);
    while (st.Step()) {
        // The vector spans every column and is indexed by column; loaded columns stay null in it.
        QVector<QVariant> values(m_columns.size());
        for (int i = 0; i < cols.size(); ++i) {
            const ColumnKind kind = m_columns[cols[i]].type.kind;
            // A picture's entry is length(), so it is read as an integer.
            values[cols[i]] = st.ColumnValue(i + 1, kind == ColumnKind::LongBinary ? ColumnKind::Integer : kind);
        }
        m_late.insert(sqlite3_column_int64(st.Raw(), 0), values);
    }
}

// A value of a column read late, for a stored row (pictures: their size).
const QVariant& TDbRecordset::lateValue(int row, int col) const
{
    static const QVariant none;
    const qint64 rowid = m_rowids[size_t(row)];
    // A row not stored yet has no late values and reads as null.
    if (rowid < 0)
        return none;
    auto it = m_late.constFind(rowid);
    if (it == m_late.cend()) {
        fetchLateBlock(row);
        it = m_late.constFind(rowid);
        if (it == m_late.cend())
            return none;
    }
    return it.value()[col];
}

QVariant TDbRecordset::StoredValue(int row, int col) const
{
    if (row < 0 || row >= RecordCount() || col < 0 || col >= m_columns.size())
        return QVariant();
    // For a late column, a non-null picture size means bytes exist, and they are fetched; other
    // kinds return the late value itself.
    if (m_loaded[size_t(col)] != 1) {
        const QVariant& late = lateValue(row, col);
        if (m_columns[col].type.kind != ColumnKind::LongBinary || late.isNull())
            return late;
        return fetchPicture(m_rowids[size_t(row)], col);
    }
    const TColumnStore& store = m_store[col];
    // A lazy store holds picture sizes. A null size or an unstored row gives null; otherwise the
    // bytes are fetched.
    if (store.lazy())
        return store.isNull(row) || m_rowids[row] < 0 ? QVariant() : fetchPicture(m_rowids[row], col);
    return store.value(row);
}

QVariant TDbRecordset::Value(int row, int col) const
{
    // Only columns changed in the pending row show the pending value; m_changed is empty while
    // browsing.
    if (m_state != dsBrowse && row == m_current && col >= 0 && col < m_changed.size() && m_changed[col])
        return m_pending[col];
    return StoredValue(row, col);
}

bool TDbRecordset::ValueIsNull(int row, int col) const
{
    if (m_state != dsBrowse && row == m_current && col >= 0 && col < m_changed.size() && m_changed[col])
        return m_pending[col].isNull();
    // Out of range reads as null.
    if (row < 0 || row >= RecordCount() || col < 0 || col >= m_columns.size())
        return true;
    if (m_loaded[size_t(col)] != 1)
        return lateValue(row, col).isNull();
    return m_store[col].isNull(row);
}

QVariant TDbRecordset::FieldValue(int col) const
{
    requireCurrent();
    return Value(m_current, col);
}

QVariant TDbRecordset::FieldValue(const QString& name) const { return FieldValue(CheckedFieldIndex(name)); }

QString TDbRecordset::FieldText(const QString& name) const
{
    const int col = CheckedFieldIndex(name);
    return DbValue::ToText(FieldValue(col), m_columns[col].type.kind);
}

bool TDbRecordset::FieldIsNull(const QString& name) const
{
    requireCurrent();
    return ValueIsNull(m_current, CheckedFieldIndex(name));
}

void TDbRecordset::SetFieldValue(int col, const QVariant& value)
{
    requireCurrent();
    if (col < 0 || col >= m_columns.size())
        throw Exception("Item cannot be found in the collection.");
    // Normalise raises before any edit starts, so a bad value leaves the state as it was.
    const QVariant normal = DbValue::Normalise(value, m_columns[col].type.kind, m_columns[col].name);
    if (m_state == dsBrowse)
        Edit();
    m_pending[col] = normal;
    m_changed[col] = true;
    m_modified = true;
    emit rowChanged(m_current);
}

void TDbRecordset::SetFieldValue(const QString& name, const QVariant& value) { SetFieldValue(CheckedFieldIndex(name), value); }

void TDbRecordset::SetFieldText(const QString& name, const QString& text)
{
    const int col = CheckedFieldIndex(name);
    // FromText raises on unreadable text before anything changes.
    SetFieldValue(col, DbValue::FromText(text, m_columns[col].type.kind, m_columns[col].name));
}

void TDbRecordset::Edit()
{
    requireUpdatable();
    // Already editing or inserting: the pending change is kept.
    if (m_state != dsBrowse)
        return;
    WaitForLoad();
    requireCurrent();
    // Fresh pending values and change flags, one per column, all unchanged.
    m_pending = QVector<QVariant>(m_columns.size());
    m_changed = QVector<bool>(m_columns.size(), false);
    m_modified = false;
    setState(dsEdit);
}

void TDbRecordset::Append()
{
    WaitForLoad();
    // Any pending change is stored or dropped before the new row is added.
    requireUpdatable();
    checkBrowseMode();
    const int row = RecordCount();
    emit rowsAboutToBeInserted(row, row);
    // -1 marks a row not stored yet; each loaded store gets a null so every array keeps the same
    // length.
    m_rowids.push_back(-1);
    for (size_t k = 0; k < m_store.size(); ++k)
        if (m_loaded[k])
            m_store[k].appendNull();
    m_pending = QVector<QVariant>(m_columns.size());
    m_changed = QVector<bool>(m_columns.size(), false);
    m_modified = false;
    m_current = row;
    m_eof = false;
    emit rowsInserted(row, row);
    setState(dsInsert);
    emit currentChanged(m_current);
    // The values OnNewRecord sets stay pending and are inserted if the row is stored; only the
    // modified flag is reset.
    if (OnNewRecord) {
        OnNewRecord(*this);
        m_modified = false; // first values alone do not make the new row worth keeping
    }
}

void TDbRecordset::Post()
{
    requireActive();
    if (m_state == dsBrowse)
        return;
    // A throw from BeforePost or storePending skips clearPending, so the edit stays pending.
    if (BeforePost)
        BeforePost(*this);
    storePending();
    const int row = m_current;
    clearPending();
    setState(dsBrowse);
    emit rowChanged(row);
    emit posted(row);
}

void TDbRecordset::storePending()
{
    if (m_state == dsInsert) {
        // The new row id replaces the row's -1.
        const qint64 rowid = insertPending();
        m_rowids[m_current] = rowid;
    } else {
        updatePending();
    }
    // For a new row this also brings in the values the insert left to the table's defaults.
    refreshRow(m_current, m_rowids[m_current]);
}

qint64 TDbRecordset::insertPending()
{
    QStringList names, marks;
    QVector<int> cols;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!m_changed[c])
            continue;
        names << QuoteIdentifier(m_columns[c].name);
        marks << QStringLiteral("?");
        cols << c;
    }
    // With no changed column the row gets only the table's default values.
    const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdentifier(m_table))
                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QuoteIdentifier(m_table), names.join(", "), marks.join(", "));
    TDbStatement st(m_conn, sql);
    for (int i = 0; i < cols.size(); ++i)
        st.Bind(i + 1, m_pending[cols[i]], m_columns[cols[i]].type.kind);
    st.Step();
    // The connection's last inserted row id is the new row's id.
    return sqlite3_last_insert_rowid(m_conn.Handle());
}

void TDbRecordset::updatePending()
{
    QStringList sets;
    QVector<int> cols;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!m_changed[c])
            continue;
        sets << QuoteIdentifier(m_columns[c].name) + " = ?";
        cols << c;
    }
    // Nothing changed: no statement runs, though storePending still reads the row back.
    if (cols.isEmpty())
        return;
    TDbStatement st(m_conn, QStringLiteral("UPDATE %1 SET %2 WHERE _ROWID_ = ?").arg(QuoteIdentifier(m_table), sets.join(", ")));
    for (int i = 0; i < cols.size(); ++i)
        st.Bind(i + 1, m_pending[cols[i]], m_columns[cols[i]].type.kind);
    st.Bind(cols.size() + 1, m_rowids[m_current], ColumnKind::Integer);
    st.Step();
}

// Reads a stored row back, so that the cursor shows what the database keeps.
void TDbRecordset::refreshRow(int row, qint64 rowid)
{
    // Cached late values may no longer match what was stored.
    forgetLateValues();
    QString selectList = m_selectList;
    // The list is rebuilt from the loaded columns, so that columns loaded since opening are read
    // back too.
    if (m_allColumns) {
        QStringList list;
        for (int c = 0; c < m_columns.size(); ++c)
            if (m_loaded[size_t(c)])
                list << readExpression(c);
        selectList = list.isEmpty() ? QStringLiteral("NULL") : list.join(QLatin1String(", "));
    }
    TDbStatement st(m_conn, QStringLiteral("SELECT _ROWID_, %1 FROM %2 WHERE _ROWID_ = ?").arg(selectList, QuoteIdentifier(m_table)));
    st.Bind(1, rowid, ColumnKind::Integer);
    // Raises when no row has the id.
    if (!st.Step())
        throw Exception("The stored row could not be read back.");
    // Fields start at result column 1; column 0 is the row id.
    int i = 1;
    for (size_t k = 0; k < m_store.size(); ++k)
        if (m_loaded[k])
            m_store[k].replaceFrom(row, st.Raw(), i++);
}

// A store of column col for the rows whose row ids are given, in their
// order (-1: a row not stored, left null); where narrows the table's rows.
TColumnStore TDbRecordset::readColumn(int col, const std::vector<qint64>& rowids, const QString& where) const
{
    // The store is filled with nulls first, so rows absent from the result stay null.
    TColumnStore store(m_columns[col].type.kind, m_columns[col].type.kind == ColumnKind::LongBinary);
    const size_t n = rowids.size();
    store.reserve(int(n));
    for (size_t r = 0; r < n; ++r)
        store.appendNull();
    // Rows by row id, to meet the table's rows read in row-id order.
    std::vector<std::pair<qint64, int>> byId;
    byId.reserve(n);
    for (size_t r = 0; r < n; ++r)
        if (rowids[r] >= 0)
            byId.emplace_back(rowids[r], int(r));
    // Pairs are sorted by row id so they can be merged with results read in row-id order. For
    // example, wanted ids 3, 7, 9 against results 3, 5, 7 match 3 and 7, skip 5, and leave 9 null.
    if (!std::is_sorted(byId.begin(), byId.end()))
        std::sort(byId.begin(), byId.end());
    TDbStatement st(m_conn, QStringLiteral("SELECT _ROWID_, %1 FROM %2%3 ORDER BY _ROWID_").arg(readExpression(col), QuoteIdentifier(m_table), where));
    size_t at = 0;
    // Stepping stops once every wanted id has been passed.
    while (at < byId.size() && st.Step()) {
        const qint64 rowid = sqlite3_column_int64(st.Raw(), 0);
        while (at < byId.size() && byId[at].first < rowid)
            ++at;
        if (at < byId.size() && byId[at].first == rowid)
            store.replaceFrom(byId[at].second, st.Raw(), 1);
    }
    return store;
}

void TDbRecordset::loadForStore(int col) const
{
    // Reading a column changes no value anyone sees: a const reader may.
    auto* self = const_cast<TDbRecordset*>(this);
    // On failure the column becomes nulls marked 2. Store only calls here when the mark is 0, so
    // it does not retry on every call.
    try {
        self->LoadColumn(col);
    } catch (const Exception& e) {
        qWarning("%s", qPrintable(e.message()));
        TColumnStore nulls(m_columns[col].type.kind, m_columns[col].type.kind == ColumnKind::LongBinary);
        nulls.reserve(RecordCount());
        for (int r = 0; r < RecordCount(); ++r)
            nulls.appendNull();
        self->m_store[size_t(col)] = std::move(nulls);
        self->m_loaded[size_t(col)] = 2; // sorts as null; Value still fetches the values
    }
}

void TDbRecordset::LoadColumn(int col)
{
    requireActive();
    // A worker reading this very column is waited for, and its column is taken if it still
    // matches.
    if (m_aside && m_asideCol == col)
        takeColumnAside();
    // Mark 2 is not 1, so LoadColumn reads a failed column again.
    if (col < 0 || col >= m_columns.size() || m_loaded[size_t(col)] == 1)
        return;
    // While rows still arrive, the rows here now are read; each block that
    // arrives later reads its part of the column (takeBlock).
    takeColumn(col, readColumn(col, m_rowids, QString()));
}

// A late column read whole: from now on it is read at opening too.
void TDbRecordset::takeColumn(int col, TColumnStore&& store)
{
    m_store[size_t(col)] = std::move(store);
    m_loaded[size_t(col)] = 1;
    // An empty m_readColumns already means every column, so only a non-empty list grows.
    if (!m_readColumns.isEmpty() && !m_readColumns.contains(m_columns[col].name, Qt::CaseInsensitive))
        m_readColumns << m_columns[col].name;
}

// The database file a worker's own connection reads; empty where there is
// none (a connection to memory).
QString TDbRecordset::workerFile() const
{
    const QString file = m_conn.FileName();
    // A ":memory:" database has no file a second connection could open.
    return file == QLatin1String(":memory:") ? QString() : file;
}

void TDbRecordset::Cancel()
{
    requireActive();
    if (m_state == dsBrowse)
        return;
    const State was = m_state;
    const int row = m_current;
    clearPending();
    setState(dsBrowse);
    // A cancelled insert removes its placeholder row; a cancelled edit only redraws the row.
    if (was == dsInsert)
        removeRow(row);
    else
        emit rowChanged(row);
}

void TDbRecordset::eraseRow(int row)
{
    forgetLateValues();
    m_rowids.erase(m_rowids.begin() + row);
    for (size_t k = 0; k < m_store.size(); ++k)
        if (m_loaded[k])
            m_store[k].remove(row);
}

void TDbRecordset::removeRow(int row)
{
    emit rowsAboutToBeRemoved(row, row);
    eraseRow(row);
    emit rowsRemoved(row, row);
    // The row that moved into the removed one's place becomes current, or the new last row.
    m_current = IsEmpty() ? -1 : std::min(row, RecordCount() - 1);
    m_eof = IsEmpty();
    emit currentChanged(m_current);
}

void TDbRecordset::Delete()
{
    WaitForLoad();
    requireCurrent();
    // A pending insert has no stored row, so it is just cancelled.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    requireUpdatable();
    TDbStatement st(m_conn, QStringLiteral("DELETE FROM %1 WHERE _ROWID_ = ?").arg(QuoteIdentifier(m_table)));
    st.Bind(1, m_rowids[m_current], ColumnKind::Integer);
    st.Step();
    // Any pending edit of the deleted row is dropped.
    clearPending();
    setState(dsBrowse);
    removeRow(m_current);
}

void TDbRecordset::DeleteRows(QVector<int> rows)
{
    WaitForLoad();
    requireUpdatable();
    checkBrowseMode();
    // Sorted, duplicates removed, out-of-range rows dropped: {5, 2, 5, -1} becomes {2, 5}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= RecordCount(); }), rows.end());
    if (rows.isEmpty())
        return;
    {
        // Joins a transaction the caller holds; commits or rolls back only one it began itself.
        const bool own = !m_conn.InTransaction();
        if (own)
            m_conn.BeginTrans();
        try {
            TDbStatement st(m_conn, QStringLiteral("DELETE FROM %1 WHERE _ROWID_ = ?").arg(QuoteIdentifier(m_table)));
            for (int r : rows) {
                st.Bind(1, RowId(r), ColumnKind::Integer);
                st.Step();
                // Reset lets the same statement run for the next row id.
                st.Reset();
            }
            if (own)
                m_conn.CommitTrans();
        } catch (...) {
            if (own)
                m_conn.RollbackTrans();
            throw;
        }
    }
    const int firstDeleted = rows.first();
    // Removed from last to first, so the indices still to remove stay valid.
    for (int i = rows.size() - 1; i >= 0; --i) {
        emit rowsAboutToBeRemoved(rows[i], rows[i]);
        eraseRow(rows[i]);
        emit rowsRemoved(rows[i], rows[i]);
    }
    // For example, deleting rows 2 and 5 of 10 makes row 2 current.
    m_current = IsEmpty() ? -1 : std::min(firstDeleted, RecordCount() - 1);
    m_eof = IsEmpty();
    emit currentChanged(m_current);
}

void TDbRecordset::moveTo(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged(m_current);
}

void TDbRecordset::SetRecNo(int row)
{
    requireActive();
    if (IsEmpty())
        return;
    // For example, SetRecNo(-1) goes to row 0, and a row past the end goes to the last row.
    row = std::clamp(row, 0, RecordCount() - 1);
    if (row == m_current)
        return;
    checkBrowseMode(); // a refused store raises: the edit stays pending and nothing moves
    // A dropped new row was the last one, behind every other row.
    if (IsEmpty())
        return;
    // A dropped new row at the end may leave the target past the new end.
    row = std::min(row, RecordCount() - 1);
    m_eof = false;
    moveTo(row);
}

void TDbRecordset::First()
{
    SetRecNo(0);
    // Eof is set only by emptiness here.
    m_eof = IsEmpty();
}

void TDbRecordset::Last() { SetRecNo(RecordCount() - 1); }

// At row 0 the clamp keeps row 0, and nothing happens.
void TDbRecordset::Prior() { SetRecNo(m_current - 1); }

void TDbRecordset::Next()
{
    requireActive();
    // On the last row, or on an empty recordset where both sides are -1, the current row stays,
    // any pending change is stored or dropped, and Eof becomes true.
    if (m_current >= RecordCount() - 1) {
        checkBrowseMode();
        m_eof = true;
        return;
    }
    SetRecNo(m_current + 1);
}
