/*
 * Collects, per table of Tables, the dirty rows and the ids deleted since the last snapshot into a
 * zip of ADTG members, and merges such an archive back into the tables. SaveToStream calls the
 * virtual SaveTable for each table. TClientReplicator::SaveTable runs SaveDataSet twice and
 * remembers, in m_sent, a digest of each row sent and each id reported deleted. MarkSent on the
 * same object then uses m_sent to clear only what is unchanged since saving. LoadFromStream calls
 * LoadTable for each table, and each table is committed in its own transaction.
 */
#include "uReplicationData.h"

#include "uTools.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QTemporaryFile>
#include <sqlite3.h>

namespace {

const QString KeyField = QStringLiteral("rec_id");
const QString DirtyField = QStringLiteral("rec_dirty");
// Ids per "IN (...)" list, well below SQLite's limit on a statement's length.
constexpr int IdsPerStatement = 500;
// Loading logs its progress every this many rows.
constexpr int LoadLogInterval = 100;

// Column names are matched ignoring case, so "REC_ID" counts as KeyField.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The value as the ADTG column of its kind holds it.
QVariant adtgValue(const TDbColumn& column, const QVariant& value)
{
    // Null stays null whatever the kind, so it is tested before the switch.
    if (value.isNull())
        return QVariant();
    switch (column.type.kind) {
    // Currency travels as a 64-bit integer of ten-thousandths: 12.345 becomes 123450. qRound64
    // keeps a floating error such as 123449.9999 from dropping a unit.
    case ColumnKind::Currency: return qint64(qRound64(value.toDouble() * 10000.0));
    case ColumnKind::Text:
    case ColumnKind::Memo:
    // Unknown kinds are sent as text.
    case ColumnKind::Unknown: return value.toString();
    default: return value;
    }
}

// The value as the database column of its kind takes it.
QVariant databaseValue(const TDbColumn& column, const QVariant& value)
{
    if (value.isNull())
        return QVariant();
    // Only a LongLong arriving for a Currency column is scaled back (123450 becomes 12.345); a
    // double for a Currency column passes through as it is.
    if (value.typeId() == QMetaType::LongLong && column.type.kind == ColumnKind::Currency)
        return double(value.toLongLong()) / 10000.0;
    if (column.type.kind == ColumnKind::Text && value.toString().isEmpty())
        return QVariant(); // the program never stores empty short text
    return value;
}

// Converts every column with adtgValue, so the ADTG writer and rowDigest see the same values.
QVector<QVariant> rowValues(const TDbRecordset& rows, int row)
{
    QVector<QVariant> values(rows.FieldCount());
    for (int c = 0; c < values.size(); ++c)
        values[c] = adtgValue(rows.Column(c), rows.StoredValue(row, c));
    return values;
}

// What identifies the values of a sent row, its dirty flag aside.
QByteArray rowDigest(const QVector<TAdtgColumn>& columns, const QVector<QVariant>& values)
{
    // Streams the name and value of every column except rec_dirty. A row whose dirty flag alone
    // differs therefore keeps its digest, while a change to any other field changes it.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (int c = 0; c < columns.size(); ++c)
        if (!sameName(columns[c].Name, DirtyField))
            out << columns[c].Name << values[c];
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// Returns -1 when there is no rec_id column, so such rows all share the key -1 in m_sent.
qint64 keyOf(const QVector<TAdtgColumn>& columns, const QVector<QVariant>& values)
{
    for (int c = 0; c < columns.size(); ++c)
        if (sameName(columns[c].Name, KeyField))
            return values[c].toLongLong();
    return -1;
}

// Splits the ids into comma-joined strings of at most IdsPerStatement each: 1200 ids give strings
// of 500, 500 and 200. An empty list gives no strings, so callers run no statement.
QStringList idLists(const QList<qint64>& ids)
{
    QStringList lists;
    for (int i = 0; i < ids.size(); i += IdsPerStatement) {
        QStringList part;
        for (const qint64 id : ids.mid(i, IdsPerStatement))
            part << QString::number(id);
        lists << part.join(',');
    }
    return lists;
}

} // namespace

// --- TReplicator ----------------------------------------------------------------

TReplicator::TReplicator(TDbConnection* connection) : Connection(connection), Query(connection)
{
    Q_ASSERT_X(connection, "TReplicator", "a replicator needs a connection");
    // This order fixes the order of the members in the archive and the order in which tables are
    // loaded.
    Tables = QStringList{"personal_movie", "personal_book", "personal_game", "personal_wine",
                         "personal_coin",  "personal_stamp", "personal_card"};
}

TReplicator::~TReplicator() = default;

void TReplicator::Log(const QString& text)
{
    // Every line is kept for the log member written by SaveToStream, and is also handed to OnLog
    // when one is set.
    LogLines << text;
    if (OnLog)
        OnLog(text);
}

QString TReplicator::ArchiveText(const QString& name)
{
    QString result;
    // Works per code point, so a character outside the BMP becomes one reference rather than two
    // surrogates. A real "?" is kept; any other character that ToAnsi turns into "?" is written by
    // its decimal code point, so U+4E2D becomes "&#20013;".
    for (const char32_t code : name.toUcs4()) {
        const QString ch = QString::fromUcs4(&code, 1);
        if (code != U'?' && ToAnsi(ch) == "?")
            result += QStringLiteral("&#%1;").arg(quint32(code));
        else
            result += ch;
    }
    return result;
}

void TReplicator::SaveToStream(QIODevice* stream)
{
    TZipWriter writer(stream);
    for (const QString& table : Tables)
        SaveTable(table, writer);
    QStringList lines;
    for (const QString& line : LogLines)
        lines << ArchiveText(line);
    // The log is the last member, so it holds the lines logged while the tables were saved. Its
    // name comes from ClassName, giving "TClientReplicator.log" for the client.
    writer.AddStrings(ArchiveText(ClassName() + ".log"), lines, true);
    writer.Finish();
    // Rewinds so that the caller can read or upload the archive straight away.
    stream->seek(0);
}

void TReplicator::LoadFromStream(QIODevice* stream)
{
    // A table that throws stops the loop; the tables before it have already been committed by
    // their own LoadTable.
    TZipReader reader(stream);
    for (const QString& table : Tables)
        LoadTable(table, reader);
}

void TReplicator::SetDirty(bool flag)
{
    // Runs one UPDATE per table, with no transaction around them.
    for (const QString& table : Tables)
        Query.ExecSQL(QStringLiteral("UPDATE %1 SET rec_dirty = %2 ").arg(table, Query.BoolLiteral(flag)));
}

void TReplicator::MarkSent()
{
    // For each table, clears every dirty flag and then replaces that table's rec_log rows with the
    // ids it holds now. This is the snapshot the next SaveTable compares against to find
    // deletions.
    TDbTransaction transaction(*Connection);
    for (const QString& table : Tables) {
        const QString literal = TExtAdoQuery::StrLiteral(table);
        Query.ExecSQL(QStringLiteral("UPDATE %1 SET rec_dirty = No ").arg(table));
        Query.ExecSQL(QStringLiteral("DELETE FROM rec_log WHERE rec_table = %1").arg(literal));
        Query.ExecSQL(QStringLiteral("INSERT INTO rec_log (rec_table, rec_id) SELECT %1, rec_id FROM %2").arg(literal, table));
    }
    transaction.Commit();
}

QVector<TAdtgColumn> TReplicator::columnsOf(const TDbRecordset& rows) const
{
    // The key of a record table cannot be null; every other column can.
    const bool keyed = !rows.BaseTable().isEmpty() &&
                       Connection->Indexes(rows.BaseTable()).contains(QStringLiteral("PrimaryKey"), Qt::CaseInsensitive);
    QVector<TAdtgColumn> columns;
    for (const TDbColumn& c : rows.Columns())
        columns << TAdtgColumn::ForKind(c.name, c.type.kind, c.type.size, !(keyed && sameName(c.name, KeyField)));
    return columns;
}

void TReplicator::SaveDataSet(const QString& sql, TZipWriter& writer, const QString& entryName, const TRowHandler& onRow)
{
    TDbRecordset rows(*Connection);
    rows.Open(sql);
    const int count = rows.RecordCount();
    LogFmt(">%d records", count);
    // A query with no rows creates no temporary file and adds no member, so readMember later finds
    // nothing and returns false.
    if (count > 0) {
        // The file is removed when it goes out of scope, after AddStream has read it.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/adoXXXXXX"));
        if (!file.open())
            throw Exception::fmt("Cannot create a temporary file in %1.", QDir::toNativeSeparators(QDir::tempPath()));
        const QVector<TAdtgColumn> columns = columnsOf(rows);
        TAdtgWriter gram(&file, columns, quint32(count));
        for (int r = 0; r < count; ++r) {
            const QVector<QVariant> values = rowValues(rows, r);
            gram.AddRow(values);
            if (onRow)
                onRow(columns, values);
        }
        gram.Finish();
        // Flushes and rewinds so that AddStream reads the whole ADTG recordset from its start.
        if (!file.flush() || !file.seek(0))
            throw Exception(QStringLiteral("Stream write error"));
        writer.AddStream(ArchiveText(entryName), &file, true);
    }
    rows.Close();
}

// --- TClientReplicator -------------------------------------------------------------

void TClientReplicator::SaveTable(const QString& table, TZipWriter& writer)
{
    // Resets this table's record, so a second save replaces the first. Once any table is saved,
    // m_sent is non-empty and MarkSent takes the selective path.
    TSent& sent = m_sent[table];
    sent = TSent();
    Log("Saving " + table);
    SaveDataSet(QStringLiteral("SELECT * FROM %1 WHERE rec_dirty = Yes ").arg(table), writer, table,
                [&sent](const QVector<TAdtgColumn>& columns, const QVector<QVariant>& values) {
                    sent.rows.insert(keyOf(columns, values), rowDigest(columns, values));
                });
    Log("Saving " + table + " deletes");
    // Finds deletions as the ids in this table's last snapshot that the table no longer holds;
    // they are written as the member "!" + table.
    SaveDataSet(QStringLiteral("SELECT rec_id FROM rec_log WHERE (rec_table = %1) AND (NOT rec_id IN (SELECT rec_id FROM %2)) ")
                    .arg(TExtAdoQuery::StrLiteral(table), table),
                writer, "!" + table, [&sent](const QVector<TAdtgColumn>& columns, const QVector<QVariant>& values) {
                    sent.deleted.insert(keyOf(columns, values));
                });
}

void TClientReplicator::MarkSent()
{
    // No save has been made through this object, so nothing is known about what was sent and every
    // flag is cleared.
    if (m_sent.isEmpty()) {
        TReplicator::MarkSent();
        return;
    }
    TDbTransaction transaction(*Connection);
    for (const QString& table : Tables)
        markTableSent(table, m_sent.value(table));
    transaction.Commit();
}

void TClientReplicator::markTableSent(const QString& table, const TSent& sent)
{
    // Rows stored again since they were saved carry other values: they go with
    // the next upload.
    QList<qint64> clean;
    {
        TDbRecordset rows(*Connection);
        rows.Open(QStringLiteral("SELECT * FROM %1 WHERE rec_dirty = Yes ").arg(table));
        const QVector<TAdtgColumn> columns = columnsOf(rows);
        for (int r = 0; r < rows.RecordCount(); ++r) {
            const QVector<QVariant> values = rowValues(rows, r);
            const qint64 id = keyOf(columns, values);
            // Suppose row 7 was saved with digest D. If it was edited after saving, its digest now
            // differs and it stays dirty. A row that became dirty only after the save is absent
            // from sent.rows and also stays dirty.
            if (sent.rows.contains(id) && sent.rows.value(id) == rowDigest(columns, values))
                clean << id;
        }
    }
    for (const QString& ids : idLists(clean))
        Query.ExecSQL(QStringLiteral("UPDATE %1 SET rec_dirty = No WHERE rec_id IN (%2)").arg(table, ids));
    // The snapshot: the ids the website now holds. An id deleted after the
    // archive was written stays until its deletion has been sent.
    const QString literal = TExtAdoQuery::StrLiteral(table);
    // Only ids that were actually reported as deleted leave rec_log. An id deleted after the save
    // stays there, so the next SaveTable reports it.
    for (const QString& ids : idLists(sent.deleted.values()))
        Query.ExecSQL(QStringLiteral("DELETE FROM rec_log WHERE rec_table = %1 AND rec_id IN (%2)").arg(literal, ids));
    // Adds each id of the table that this table's rec_log lacks, leaving the ids already present
    // as they are.
    Query.ExecSQL(QStringLiteral("INSERT INTO rec_log (rec_table, rec_id) SELECT %1, rec_id FROM %2 "
                                 "WHERE NOT rec_id IN (SELECT rec_id FROM rec_log WHERE rec_table = %1)")
                      .arg(literal, table));
}

namespace {

// The recordset of the member named name, or none when the archive lacks it.
bool readMember(TZipReader& reader, const QString& name, TAdtgRecordset& recordset)
{
    TZipEntry entry;
    // The name goes through ArchiveText so that it matches the name SaveDataSet wrote. The whole
    // member is extracted into memory before it is parsed.
    if (!reader.FindFirst(TReplicator::ArchiveText(name), entry))
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    reader.ExtractToStream(entry, &buffer);
    recordset = ReadAdtg(bytes, QStringLiteral("The archive member %1").arg(name));
    return true;
}

} // namespace

void TClientReplicator::LoadTable(const QString& table, TZipReader& reader)
{
    Log("Loading " + table);
    // Cleared so that, when the member is absent, the rows of the previous table are not left in
    // SourceData.
    SourceData = TAdtgRecordset();
    const bool haveRows = readMember(reader, table, SourceData);
    TDbTransaction transaction(*Connection);
    // Without a rows member the merge is skipped, but deletions are still applied.
    if (haveRows)
        mergeRows(table);
    applyDeletions(table, reader);
    transaction.Commit();
}

void TClientReplicator::mergeRows(const QString& table)
{
    // Pairs each incoming column, other than rec_id and rec_dirty, with the table column of the
    // same name. Incoming columns the table lacks are dropped; table columns the archive lacks are
    // not set by either statement.
    const QVector<TDbColumn> target = Connection->Columns(table);
    int sourceKey = -1;
    QVector<QPair<TDbColumn, int>> pairs; // (field of the table, field of SourceData)
    for (int i = 0; i < SourceData.Columns.size(); ++i) {
        const QString& name = SourceData.Columns[i].Name;
        if (sameName(name, KeyField)) {
            sourceKey = i;
            continue;
        }
        if (sameName(name, DirtyField))
            continue; // set to null below
        for (const TDbColumn& c : target)
            if (sameName(c.name, name))
                pairs.append({c, i});
    }
    if (pairs.isEmpty())
        throw Exception(QStringLiteral("No matching client/server field names."));
    if (sourceKey < 0)
        throw Exception::fmt("The incoming rows of %1 have no %2.", table, KeyField);

    QStringList assignments, names, marks;
    for (const auto& pair : pairs) {
        assignments << QuoteIdentifier(pair.first.name) + " = ?";
        names << QuoteIdentifier(pair.first.name);
        marks << "?";
    }
    const QString quotedTable = QuoteIdentifier(table);
    // Both statements are prepared once and rebound for each row.
    TDbStatement update(*Connection, QStringLiteral("UPDATE %1 SET %2, rec_dirty = NULL WHERE rec_id = ?")
                                         .arg(quotedTable, assignments.join(", ")));
    TDbStatement insert(*Connection, QStringLiteral("INSERT INTO %1 (rec_id, %2, rec_dirty) VALUES (?, %3, NULL)")
                                         .arg(quotedTable, names.join(", "), marks.join(", ")));
    int inserted = 0, updated = 0;
    for (const QVector<QVariant>& row : SourceData.Rows) {
        const QVariant key = row[sourceKey];
        for (int p = 0; p < pairs.size(); ++p)
            update.Bind(p + 1, databaseValue(pairs[p].first, row[pairs[p].second]), pairs[p].first.type.kind);
        update.Bind(pairs.size() + 1, key, ColumnKind::Integer);
        update.Step();
        update.Reset();
        // Tries UPDATE first. sqlite3_changes counts the rows changed by the connection's last
        // statement, and zero means no row has this rec_id, so the same values are inserted under
        // that key.
        if (sqlite3_changes(Connection->Handle()) > 0) {
            ++updated;
        } else {
            insert.Bind(1, key, ColumnKind::Integer);
            for (int p = 0; p < pairs.size(); ++p)
                insert.Bind(p + 2, databaseValue(pairs[p].first, row[pairs[p].second]), pairs[p].first.type.kind);
            insert.Step();
            insert.Reset();
            ++inserted;
        }
        // Logs after every 100th row. With 250 rows the lines come at 100, 200 and then 250 from
        // the final check; with 200 rows no final line is added; with 0 rows one line with zero
        // counts is still logged.
        if ((inserted + updated) % LoadLogInterval == 0)
            LogFmt(">%d inserted, %d updated", inserted, updated);
    }
    if ((inserted + updated) % LoadLogInterval != 0 || SourceData.Rows.isEmpty())
        LogFmt(">%d inserted, %d updated", inserted, updated);
}

void TClientReplicator::applyDeletions(const QString& table, TZipReader& reader)
{
    TAdtgRecordset deleted;
    if (!readMember(reader, "!" + table, deleted))
        return;
    const int key = [&] {
        for (int i = 0; i < deleted.Columns.size(); ++i)
            if (sameName(deleted.Columns[i].Name, KeyField))
                return i;
        return -1;
    }();
    // The member exists, so it must carry rec_id; otherwise LoadTable fails.
    if (key < 0)
        throw Exception::fmt("The deletions of %1 have no %2.", table, KeyField);
    TDbStatement remove(*Connection, QStringLiteral("DELETE FROM %1 WHERE rec_id = ?").arg(QuoteIdentifier(table)));
    // An id the table no longer holds just deletes nothing.
    for (const QVector<QVariant>& row : deleted.Rows) {
        remove.Bind(1, row[key], ColumnKind::Integer);
        remove.Step();
        remove.Reset();
    }
}
