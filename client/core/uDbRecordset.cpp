// The updatable client-side cursor of the engine layer (declared in uDbEngine.h).
#include "uDbEngine.h"

#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>

namespace {

// "SELECT <list> FROM <table> <rest>" over one table, as SQLite text.
struct SingleTableSelect {
    QString list;
    QString table;
    QString rest;
};

bool parseSingleTableSelect(const QString& sql, SingleTableSelect* out)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*SELECT\s+(.+?)\s+FROM\s+("(?:[^"]|"")+"|[A-Za-z_][A-Za-z0-9_]*)(\s.*)?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch())
        return false;
    static const QRegularExpression multi(QStringLiteral(R"(\b(JOIN|UNION|GROUP\s+BY|INTERSECT|EXCEPT)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString rest = m.captured(3);
    // Anything but a plain WHERE / ORDER BY over one table is not updatable.
    const QString restOutsideParens = QString(rest).remove(QRegularExpression(QStringLiteral(R"(\([^()]*\))")));
    if (restOutsideParens.contains(multi) || rest.trimmed().startsWith(','))
        return false;
    const QString list = m.captured(1).trimmed();
    if (list.startsWith(QLatin1String("DISTINCT"), Qt::CaseInsensitive))
        return false;
    QString table = m.captured(2);
    if (table.startsWith('"'))
        table = table.mid(1, table.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    *out = {list, table, rest};
    return true;
}

} // namespace

TDbRecordset::TDbRecordset(TDbConnection& conn, QObject* parent) : QObject(parent), m_conn(conn) {}

TDbRecordset::~TDbRecordset() = default;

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
    if (m_current < 0 || m_current >= m_rows.size())
        throw Exception("Either BOF or EOF is True, or the current record has been deleted.");
}

void TDbRecordset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void TDbRecordset::Open(const QString& jetSql)
{
    Close();
    const QString sql = TranslateJetSql(jetSql);
    SingleTableSelect parsed;
    QString readSql = sql;
    m_table.clear();
    m_selectList.clear();
    m_lazy.clear();
    QVector<TDbColumn> tableColumns;
    if (parseSingleTableSelect(sql, &parsed) && m_conn.TableExists(parsed.table)) {
        const auto tables = m_conn.Tables();
        const bool isView = std::any_of(tables.begin(), tables.end(), [&](const TDbTableInfo& t) {
            return t.kind == "VIEW" && t.name.compare(parsed.table, Qt::CaseInsensitive) == 0;
        });
        if (!isView) {
            m_table = parsed.table;
            QString list = parsed.list;
            if (list == "*") {
                // Spell the columns out so that pictures are counted, not read.
                tableColumns = m_conn.Columns(m_table);
                QStringList parts;
                for (const TDbColumn& c : tableColumns) {
                    const bool lazy = c.type.kind == ColumnKind::LongBinary;
                    parts << (lazy ? QStringLiteral("length(%1)").arg(QuoteIdentifier(c.name)) : QuoteIdentifier(c.name));
                    m_lazy << lazy;
                }
                list = parts.join(QLatin1String(", "));
            }
            m_selectList = list;
            readSql = QStringLiteral("SELECT _ROWID_, %1 FROM %2%3").arg(list, QuoteIdentifier(m_table), parsed.rest);
        }
    }
    m_sql = jetSql;
    emit aboutToReset();
    try {
        TDbStatement st(m_conn, readSql);
        const int first = m_table.isEmpty() ? 0 : 1;
        m_columns.clear();
        for (int i = first; i < st.ColumnCount(); ++i) {
            const int k = i - first;
            if (k < tableColumns.size())
                m_columns.push_back(tableColumns[k]);
            else
                m_columns.push_back({st.ColumnName(i), ColumnTypeFromDeclared(st.ColumnDeclaredType(i))});
        }
        m_lazy.resize(m_columns.size());
        while (st.Step())
            m_rows.push_back(readRow(st));
    } catch (...) {
        m_rows.clear();
        m_columns.clear();
        m_table.clear();
        emit reset();
        throw;
    }
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    m_state = dsBrowse;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

TDbRecordset::Row TDbRecordset::readRow(TDbStatement& st) const
{
    Row row;
    const int first = m_table.isEmpty() ? 0 : 1;
    if (first)
        row.rowid = sqlite3_column_int64(st.Raw(), 0);
    row.values.reserve(m_columns.size());
    for (int k = 0; k < m_columns.size(); ++k) {
        if (m_lazy[k])
            row.values.push_back(st.ColumnIsNull(k + first) ? QVariant() : QVariant(qlonglong(sqlite3_column_int64(st.Raw(), k + first))));
        else
            row.values.push_back(st.ColumnValue(k + first, m_columns[k].type.kind));
    }
    return row;
}

void TDbRecordset::Close()
{
    if (m_state == dsInactive)
        return;
    emit aboutToReset();
    m_rows.clear();
    m_rows.squeeze();
    m_columns.clear();
    m_current = -1;
    m_eof = true;
    m_pending = Row();
    m_changed.clear();
    m_modified = false;
    m_state = dsInactive;
    emit reset();
    emit stateChanged(m_state);
}

void TDbRecordset::Requery()
{
    requireActive();
    if (m_state != dsBrowse)
        Post();
    const qint64 keep = m_current >= 0 && m_current < m_rows.size() ? m_rows[m_current].rowid : -1;
    const QString sql = m_sql;
    Open(sql);
    if (keep < 0)
        return;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].rowid == keep) {
            moveTo(i);
            break;
        }
    }
}

int TDbRecordset::FieldIndex(const QString& name) const
{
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

qint64 TDbRecordset::RowId(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].rowid : -1; }

QVariant TDbRecordset::fetchPicture(qint64 rowid, int col) const
{
    TDbStatement st(m_conn, QStringLiteral("SELECT %1 FROM %2 WHERE _ROWID_ = ?").arg(QuoteIdentifier(m_columns[col].name), QuoteIdentifier(m_table)));
    st.Bind(1, rowid, ColumnKind::Integer);
    return st.Step() ? st.ColumnValue(0, ColumnKind::LongBinary) : QVariant();
}

QVariant TDbRecordset::StoredValue(int row, int col) const
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_columns.size())
        return QVariant();
    const Row& r = m_rows[row];
    const QVariant& v = r.values[col];
    if (m_lazy[col] && !v.isNull())
        return r.rowid >= 0 ? fetchPicture(r.rowid, col) : QVariant();
    return v;
}

QVariant TDbRecordset::Value(int row, int col) const
{
    if (m_state != dsBrowse && row == m_current && col >= 0 && col < m_changed.size() && m_changed[col])
        return m_pending.values[col];
    return StoredValue(row, col);
}

bool TDbRecordset::ValueIsNull(int row, int col) const
{
    if (m_state != dsBrowse && row == m_current && col >= 0 && col < m_changed.size() && m_changed[col])
        return m_pending.values[col].isNull();
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_columns.size())
        return true;
    return m_rows[row].values[col].isNull();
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
    const QVariant normal = DbValue::Normalise(value, m_columns[col].type.kind, m_columns[col].name);
    if (m_state == dsBrowse)
        Edit();
    m_pending.values[col] = normal;
    m_changed[col] = true;
    m_modified = true;
    emit rowChanged(m_current);
}

void TDbRecordset::SetFieldValue(const QString& name, const QVariant& value) { SetFieldValue(CheckedFieldIndex(name), value); }

void TDbRecordset::SetFieldText(const QString& name, const QString& text)
{
    const int col = CheckedFieldIndex(name);
    SetFieldValue(col, DbValue::FromText(text, m_columns[col].type.kind, m_columns[col].name));
}

void TDbRecordset::Edit()
{
    requireUpdatable();
    if (m_state != dsBrowse)
        return;
    requireCurrent();
    m_pending = m_rows[m_current];
    m_changed = QVector<bool>(m_columns.size(), false);
    m_modified = false;
    setState(dsEdit);
}

void TDbRecordset::Append()
{
    requireUpdatable();
    if (m_state != dsBrowse)
        Post();
    const int row = m_rows.size();
    emit rowsAboutToBeInserted(row, row);
    Row fresh;
    fresh.values = QVector<QVariant>(m_columns.size());
    m_rows.push_back(fresh);
    m_pending = fresh;
    m_changed = QVector<bool>(m_columns.size(), false);
    m_modified = false;
    m_current = row;
    m_eof = false;
    emit rowsInserted(row, row);
    setState(dsInsert);
    emit currentChanged(m_current);
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TDbRecordset::Post()
{
    requireActive();
    if (m_state == dsBrowse)
        return;
    if (BeforePost)
        BeforePost(*this);
    storePending();
    const int row = m_current;
    setState(dsBrowse);
    m_changed.clear();
    m_modified = false;
    m_pending = Row();
    emit rowChanged(row);
    emit posted(row);
}

void TDbRecordset::storePending()
{
    const qint64 rowid = m_state == dsInsert ? insertPending() : (updatePending(), m_rows[m_current].rowid);
    m_rows[m_current] = fetchRow(rowid);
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
    const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdentifier(m_table))
                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QuoteIdentifier(m_table), names.join(", "), marks.join(", "));
    TDbStatement st(m_conn, sql);
    for (int i = 0; i < cols.size(); ++i)
        st.Bind(i + 1, m_pending.values[cols[i]], m_columns[cols[i]].type.kind);
    st.Step();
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
    if (cols.isEmpty())
        return;
    TDbStatement st(m_conn, QStringLiteral("UPDATE %1 SET %2 WHERE _ROWID_ = ?").arg(QuoteIdentifier(m_table), sets.join(", ")));
    for (int i = 0; i < cols.size(); ++i)
        st.Bind(i + 1, m_pending.values[cols[i]], m_columns[cols[i]].type.kind);
    st.Bind(cols.size() + 1, m_rows[m_current].rowid, ColumnKind::Integer);
    st.Step();
}

TDbRecordset::Row TDbRecordset::fetchRow(qint64 rowid) const
{
    TDbStatement st(m_conn, QStringLiteral("SELECT _ROWID_, %1 FROM %2 WHERE _ROWID_ = ?").arg(m_selectList, QuoteIdentifier(m_table)));
    st.Bind(1, rowid, ColumnKind::Integer);
    if (!st.Step())
        throw Exception("The stored row could not be read back.");
    return readRow(st);
}

void TDbRecordset::Cancel()
{
    requireActive();
    if (m_state == dsBrowse)
        return;
    const State was = m_state;
    const int row = m_current;
    m_pending = Row();
    m_changed.clear();
    m_modified = false;
    setState(dsBrowse);
    if (was == dsInsert) {
        removeRow(row);
    } else {
        emit rowChanged(row);
    }
}

void TDbRecordset::removeRow(int row)
{
    emit rowsAboutToBeRemoved(row, row);
    m_rows.remove(row);
    emit rowsRemoved(row, row);
    m_current = m_rows.isEmpty() ? -1 : std::min(row, int(m_rows.size()) - 1);
    m_eof = m_rows.isEmpty();
    emit currentChanged(m_current);
}

void TDbRecordset::Delete()
{
    requireCurrent();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    requireUpdatable();
    TDbStatement st(m_conn, QStringLiteral("DELETE FROM %1 WHERE _ROWID_ = ?").arg(QuoteIdentifier(m_table)));
    st.Bind(1, m_rows[m_current].rowid, ColumnKind::Integer);
    st.Step();
    m_pending = Row();
    m_changed.clear();
    m_modified = false;
    setState(dsBrowse);
    removeRow(m_current);
}

void TDbRecordset::DeleteRows(QVector<int> rows)
{
    requireUpdatable();
    if (m_state != dsBrowse)
        Post();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    {
        const bool own = !m_conn.InTransaction();
        if (own)
            m_conn.BeginTrans();
        try {
            TDbStatement st(m_conn, QStringLiteral("DELETE FROM %1 WHERE _ROWID_ = ?").arg(QuoteIdentifier(m_table)));
            for (int r : rows) {
                st.Bind(1, RowId(r), ColumnKind::Integer);
                st.Step();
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
    const int firstDeleted = rows.isEmpty() ? m_current : rows.first();
    for (int i = rows.size() - 1; i >= 0; --i) {
        emit rowsAboutToBeRemoved(rows[i], rows[i]);
        m_rows.remove(rows[i]);
        emit rowsRemoved(rows[i], rows[i]);
    }
    m_current = m_rows.isEmpty() ? -1 : std::min(firstDeleted, int(m_rows.size()) - 1);
    m_eof = m_rows.isEmpty();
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
    if (m_rows.isEmpty())
        return;
    row = std::clamp(row, 0, int(m_rows.size()) - 1);
    if (row == m_current)
        return;
    if (m_state != dsBrowse) {
        const int pendingRow = m_current;
        Post(); // raises when refused: the edit stays pending and nothing moves
        Q_UNUSED(pendingRow);
    }
    m_eof = false;
    moveTo(row);
}

void TDbRecordset::First()
{
    SetRecNo(0);
    m_eof = m_rows.isEmpty();
}

void TDbRecordset::Last() { SetRecNo(m_rows.size() - 1); }

void TDbRecordset::Prior() { SetRecNo(m_current - 1); }

void TDbRecordset::Next()
{
    requireActive();
    if (m_current >= m_rows.size() - 1) {
        if (m_state != dsBrowse)
            Post();
        m_eof = true;
        return;
    }
    SetRecNo(m_current + 1);
}
