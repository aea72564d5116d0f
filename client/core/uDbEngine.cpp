/*
 * Reads connection strings, converts values between text, QVariant and SQLite storage by
 * ColumnKind, and wraps one SQLite database handle with statements, a forward-only reader and a
 * rollback guard. TDbConnection owns the handle: TDbStatement takes it through Handle(), which
 * throws when the connection is closed, and sends every SQLite result code through the
 * connection's Check, so any failure surfaces as an Exception carrying SQLite's message. TDbReader
 * translates Jet SQL into one statement, reads the column names and declared kinds once, and then
 * reads each row through ColumnValue. TDbTransaction rolls back in its destructor unless Commit
 * succeeded first.
 */
#include "uDbEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>

// ---------------------------------------------------------------------------
// Connection strings

TConnectionString TConnectionString::Parse(const QString& text)
{
    // Splits on ';' and keeps only Provider and Data Source, with keys matched ignoring case;
    // parts without '=' are skipped, and a repeated key keeps its last value. For example,
    // Provider=X; Data Source="a.db" gives provider X and dataSource a.db.
    TConnectionString cs;
    const QStringList parts = text.split(';', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const int eq = part.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed();
        QString value = part.mid(eq + 1).trimmed();
        // Strips one pair of surrounding double quotes, and only when the value both starts and
        // ends with one; a lone '"' is kept as it is.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (key.compare("Provider", Qt::CaseInsensitive) == 0)
            cs.provider = value;
        else if (key.compare("Data Source", Qt::CaseInsensitive) == 0)
            cs.dataSource = value;
    }
    return cs;
}

// ---------------------------------------------------------------------------
// Values

namespace {

// These are the forms DateTimeToStorage writes: the one with milliseconds is used only when the
// milliseconds are not zero. parseDateTime tries both of them first.
const char* const kStorageDateTime = "yyyy-MM-dd HH:mm:ss";
const char* const kStorageDateTimeMs = "yyyy-MM-dd HH:mm:ss.zzz";

QDateTime parseDateTime(const QString& text)
{
    const QString s = text.trimmed();
    // Tries the exact forms in this order, then ISO, then the default locale's short date-time and
    // short date formats, and last a locale short date taken at the start of its day. Text that
    // matches none of them gives an invalid QDateTime.
    for (const char* f : {kStorageDateTime, kStorageDateTimeMs, "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
    if (dt.isValid())
        return dt;
    const QLocale locale;
    for (const QString& f : {locale.dateTimeFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::ShortFormat)}) {
        dt = locale.toDateTime(s, f);
        if (dt.isValid())
            return dt;
    }
    const QDate d = locale.toDate(s, QLocale::ShortFormat);
    return d.isValid() ? d.startOfDay() : QDateTime();
}

bool parseBool(const QString& text, bool* ok)
{
    // Matching ignores case and surrounding spaces, and "-1" also counts as true. Any other text
    // sets *ok to false and returns false.
    const QString s = text.trimmed().toLower();
    *ok = true;
    if (s == "yes" || s == "true" || s == "on" || s == "1" || s == "-1")
        return true;
    if (s == "no" || s == "false" || s == "off" || s == "0")
        return false;
    *ok = false;
    return false;
}

double parseNumber(const QString& text, bool* ok)
{
    // The C locale is tried first, so "1.5" parses whatever the user's locale is. Only when that
    // fails is the default locale tried.
    double v = QLocale::c().toDouble(text.trimmed(), ok);
    if (!*ok)
        v = QLocale().toDouble(text.trimmed(), ok);
    return v;
}

Exception conversionError(const QString& text, const QString& kindName, const QString& field)
{
    return Exception::fmt("'%1' is not a valid %2 value for field %3.", text, kindName, field);
}

} // namespace

QString DbValue::DateTimeToStorage(const QDateTime& dt)
{
    return dt.toString(QLatin1String(dt.time().msec() ? kStorageDateTimeMs : kStorageDateTime));
}

QVariant DbValue::FromText(const QString& text, ColumnKind kind, const QString& fieldName)
{
    // Empty text of a typed kind becomes null. Text, Memo and Unknown keep the empty string.
    if (text.isEmpty() && kind != ColumnKind::Text && kind != ColumnKind::Memo && kind != ColumnKind::Unknown)
        return QVariant();
    bool ok = true;
    switch (kind) {
    case ColumnKind::Integer: {
        // A whole number that fits in int becomes an int, otherwise a qlonglong, so "3000000000"
        // stays 64-bit. Text that is not a whole number goes through parseNumber: "12.0" gives 12,
        // while "12.5" throws, because 12.5 != double(qlonglong(12.5)) = 12.
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (ok)
            return v >= INT_MIN && v <= INT_MAX ? QVariant(int(v)) : QVariant(v);
        const double d = parseNumber(text, &ok);
        if (!ok || d != double(qlonglong(d)))
            throw conversionError(text, "whole number", fieldName);
        return QVariant(qlonglong(d));
    }
    case ColumnKind::Double:
    case ColumnKind::Currency: {
        QString s = text.trimmed();
        if (kind == ColumnKind::Currency)
            s.remove(QLocale().currencySymbol()).remove('$');
        const double v = parseNumber(s, &ok);
        if (!ok)
            throw conversionError(text, "number", fieldName);
        return v;
    }
    case ColumnKind::DateTime: {
        const QDateTime dt = parseDateTime(text);
        if (!dt.isValid())
            throw conversionError(text, "date", fieldName);
        return dt;
    }
    case ColumnKind::YesNo: {
        const bool v = parseBool(text, &ok);
        if (!ok)
            throw conversionError(text, "yes/no", fieldName);
        return v;
    }
    case ColumnKind::LongBinary:
        // Binary values given as text are stored as the text's UTF-8 bytes.
        return text.toUtf8();
    default:
        return text;
    }
}

QString DbValue::ToText(const QVariant& value, ColumnKind kind)
{
    // Invalid and null values both give an empty string, whatever the kind.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (kind) {
    case ColumnKind::Double:
    case ColumnKind::Currency:
        // Uses up to 15 significant digits in 'g' form, so 0.1 gives "0.1" rather than its full
        // binary expansion.
        return QString::number(value.toDouble(), 'g', 15);
    case ColumnKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        // A value at exactly midnight is written as its ISO date alone; any other time uses the
        // storage form.
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate) : DbValue::DateTimeToStorage(dt);
    }
    case ColumnKind::YesNo:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QVariant DbValue::Normalise(const QVariant& value, ColumnKind kind, const QString& fieldName)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    // Strings go through FromText, so they are parsed, and rejected with an Exception, just as
    // typed-in text is. Other types are only converted to the kind's type.
    if (value.typeId() == QMetaType::QString)
        return FromText(value.toString(), kind, fieldName);
    switch (kind) {
    case ColumnKind::Integer:
        // Narrows to int when the value fits, the same rule FromText and ColumnValue follow, so
        // equal numbers arrive with the same type.
        return value.toLongLong() >= INT_MIN && value.toLongLong() <= INT_MAX ? QVariant(value.toInt()) : QVariant(value.toLongLong());
    case ColumnKind::Double:
    case ColumnKind::Currency:
        return value.toDouble();
    case ColumnKind::DateTime:
        return value.typeId() == QMetaType::QDate ? QVariant(value.toDate().startOfDay()) : QVariant(value.toDateTime());
    case ColumnKind::YesNo:
        return value.toBool();
    case ColumnKind::LongBinary:
        return value.toByteArray();
    case ColumnKind::Text:
    case ColumnKind::Memo:
        return value.toString();
    default:
        return value;
    }
}

// ---------------------------------------------------------------------------
// Connection

TDbConnection::TDbConnection() = default;

TDbConnection::~TDbConnection() { Close(); }

void TDbConnection::SetConnectionString(const QString& text)
{
    // The connection string is fixed while the connection is open, because FileName and Provider
    // re-parse it on every call.
    if (Connected())
        throw Exception("Cannot change the connection string of an open connection.");
    m_connectionString = text;
}

QString TDbConnection::Provider() const { return TConnectionString::Parse(m_connectionString).provider; }

QString TDbConnection::FileName() const { return TConnectionString::Parse(m_connectionString).dataSource; }

void TDbConnection::Check(int rc, const QString& context) const
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return;
    // Uses the connection's last error when a handle exists, and SQLite's generic text for rc
    // otherwise; context, when given, is put in front.
    QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (!context.isEmpty())
        message = context + ": " + message;
    throw Exception(message);
}

void TDbConnection::Open()
{
    // Opening an open connection does nothing. The file must already exist, because neither open
    // attempt passes SQLITE_OPEN_CREATE.
    if (Connected())
        return;
    const QString path = FileName();
    if (path.isEmpty())
        throw Exception("No database file is named in the connection string.");
    const QFileInfo info(path);
    if (!info.exists())
        throw Exception::fmt("Could not find file '%1'.", QDir::toNativeSeparators(info.absoluteFilePath()));

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // When read-write fails (for example a file without write permission), it falls back to
    // read-only. The failed handle is closed first, because SQLite may allocate one even when
    // opening fails.
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
        rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    if (rc != SQLITE_OK) {
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw Exception::fmt("Cannot open the database '%1': %2", path, reason);
    }
    // Waits up to 5000 ms for another connection's lock instead of failing at once with
    // SQLITE_BUSY. With extended codes off, errors arrive as the primary codes that Check compares
    // against.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 0);
    // Text values reach SQLite in single quotes; a double-quoted word is always
    // a name. Without this SQLite reads a name that is no column as text, and
    // a statement naming a missing field would write its name into every row.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int*>(nullptr));
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int*>(nullptr));
    // Reading the catalogue proves the file is a database (an SQLite file at all).
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw Exception::fmt("Cannot open the database '%1': %2", path, reason);
    }
    // The handle is stored only after every check has passed, so a failed Open leaves the
    // connection closed.
    m_db = db;
}

void TDbConnection::Close()
{
    if (!m_db)
        return;
    // sqlite3_close_v2 delays the real close until the statements still open on the handle are
    // finalized. Clearing m_db makes a second Close a no-op.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3* TDbConnection::Handle() const
{
    if (!m_db)
        throw Exception("The database connection is closed.");
    return m_db;
}

int TDbConnection::Execute(const QString& jetSql)
{
    // Steps until the statement is done and discards any rows. sqlite3_changes then reports the
    // rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
    const QString sql = TranslateJetSql(jetSql);
    TDbStatement st(*this, sql);
    while (st.Step()) {
    }
    return sqlite3_changes(m_db);
}

void TDbConnection::BeginTrans() { Check(sqlite3_exec(Handle(), "BEGIN", nullptr, nullptr, nullptr)); }
void TDbConnection::CommitTrans() { Check(sqlite3_exec(Handle(), "COMMIT", nullptr, nullptr, nullptr)); }
void TDbConnection::RollbackTrans() { Check(sqlite3_exec(Handle(), "ROLLBACK", nullptr, nullptr, nullptr)); }
// SQLite is in a transaction exactly when autocommit is off. A closed connection counts as not in
// one.
bool TDbConnection::InTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

QVector<TDbTableInfo> TDbConnection::Tables() const
{
    QVector<TDbTableInfo> tables;
    // The escaped underscore makes LIKE match a literal "sqlite_" prefix, so SQLite's internal
    // tables are left out. Types come back upper-cased, as TABLE or VIEW.
    TDbStatement st(*this, "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (st.Step())
        tables.push_back({st.ColumnValue(0, ColumnKind::Text).toString(), st.ColumnValue(1, ColumnKind::Text).toString().toUpper()});
    return tables;
}

bool TDbConnection::TableExists(const QString& name) const
{
    const QVector<TDbTableInfo> tables = Tables();
    return std::any_of(tables.begin(), tables.end(), [&](const TDbTableInfo& t) { return t.name.compare(name, Qt::CaseInsensitive) == 0; });
}

QVector<TDbColumn> TDbConnection::Columns(const QString& table) const
{
    QVector<TDbColumn> columns;
    TDbStatement st(*this, "SELECT name, type FROM pragma_table_info(?)");
    st.Bind(1, table, ColumnKind::Text);
    while (st.Step())
        columns.push_back({st.ColumnValue(0, ColumnKind::Text).toString(), ColumnTypeFromDeclared(st.ColumnValue(1, ColumnKind::Text).toString())});
    if (columns.isEmpty() && !TableExists(table))
        throw Exception::fmt("The table '%1' does not exist.", table);
    return columns;
}

QStringList TDbConnection::Indexes(const QString& table) const
{
    QStringList names;
    // "sql IS NOT NULL" leaves out the indexes SQLite makes by itself for constraints, which have
    // no SQL text.
    TDbStatement st(*this, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL ORDER BY name");
    st.Bind(1, table, ColumnKind::Text);
    const QString prefix = table.toLower() + '.';
    while (st.Step()) {
        const QString name = st.ColumnValue(0, ColumnKind::Text).toString();
        // Strips the lower-cased table name and a dot from the front, so table Orders with index
        // orders.ByDate is listed as ByDate. Names without that prefix are listed unchanged.
        names << (name.startsWith(prefix) ? name.mid(prefix.size()) : name);
    }
    return names;
}

void TDbConnection::RenameTable(const QString& oldName, const QString& newName)
{
    // SQLite moves the indexes with the table but keeps their names, which carry
    // the old table's name; rename them too so that a new table of the old name
    // can have indexes of the same names.
    const bool ownTransaction = !InTransaction();
    if (ownTransaction)
        BeginTrans();
    try {
        Check(sqlite3_exec(Handle(), QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdentifier(oldName), QuoteIdentifier(newName)).toUtf8().constData(), nullptr, nullptr, nullptr));
        struct IndexDef {
            QString name, sql;
        };
        QVector<IndexDef> indexes;
        {
            TDbStatement st(*this, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL");
            // Queried under the new name, because the ALTER TABLE above has already moved the
            // indexes to it.
            st.Bind(1, newName, ColumnKind::Text);
            while (st.Step())
                indexes.push_back({st.ColumnValue(0, ColumnKind::Text).toString(), st.ColumnValue(1, ColumnKind::Text).toString()});
        }
        const QString oldPrefix = oldName.toLower() + '.';
        for (const IndexDef& ix : indexes) {
            if (!ix.name.startsWith(oldPrefix))
                continue;
            const QString newIndex = StoredIndexName(newName, ix.name.mid(oldPrefix.size()));
            // Recreate under the new name: "CREATE [UNIQUE] INDEX <name> ON ..."
            const int onPos = ix.sql.indexOf(QLatin1String(" ON "), 0, Qt::CaseInsensitive);
            // Keeps the text up to and including the word INDEX, so a UNIQUE survives, then puts
            // in the new quoted name, then the text from " ON " onwards.
            const QString sql = ix.sql.left(ix.sql.indexOf(QLatin1String("INDEX"), 0, Qt::CaseInsensitive) + 5) + ' ' + QuoteIdentifier(newIndex) + ix.sql.mid(onPos);
            // The old index is dropped before the new one is created; both steps fall inside the
            // same transaction.
            Check(sqlite3_exec(m_db, QStringLiteral("DROP INDEX %1").arg(QuoteIdentifier(ix.name)).toUtf8().constData(), nullptr, nullptr, nullptr));
            Check(sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr));
        }
        if (ownTransaction)
            CommitTrans();
    } catch (...) {
        // Only a transaction this method opened is rolled back; the caller's own transaction is
        // left for the caller to end.
        if (ownTransaction)
            RollbackTrans();
        throw;
    }
}

void TDbConnection::CreateDatabase(const QString& path)
{
    if (QFileInfo::exists(path))
        throw Exception::fmt("Database '%1' already exists.", path);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString reason;
    if (rc == SQLITE_OK && sqlite3_exec(db, "PRAGMA user_version = 0; VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK)
        reason = QString::fromUtf8(sqlite3_errmsg(db));
    else if (rc != SQLITE_OK)
        reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // The handle is closed before any throw, on success and on failure alike.
    sqlite3_close(db);
    if (!reason.isEmpty())
        throw Exception::fmt("Cannot create the database '%1': %2", path, reason);
}

void TDbConnection::Compact(const QString& sourceConnectionString, const QString& targetConnectionString)
{
    const QString target = TConnectionString::Parse(targetConnectionString).dataSource;
    if (target.isEmpty())
        throw Exception("No target database file is named for the compaction.");
    if (QFileInfo::exists(target))
        throw Exception::fmt("Database '%1' already exists.", target);
    TDbConnection source;
    source.SetConnectionString(sourceConnectionString);
    source.Open();
    // VACUUM INTO writes a compacted copy of the source to target. The statement is declared after
    // source, so it is destroyed, and finalized, before source closes.
    TDbStatement st(source, "VACUUM INTO ?");
    st.Bind(1, target, ColumnKind::Text);
    st.Step();
}

// ---------------------------------------------------------------------------
// Statements

TDbStatement::TDbStatement(const TDbConnection& conn, const QString& sqliteSql) : m_conn(conn)
{
    const QByteArray utf8 = sqliteSql.toUtf8();
    const char* tail = nullptr;
    // Only the first statement in the text is prepared; tail is not read, so any text after that
    // statement is not run.
    m_conn.Check(sqlite3_prepare_v2(m_conn.Handle(), utf8.constData(), utf8.size(), &m_stmt, &tail));
    // Text with no statement, such as only blanks or comments, prepares with SQLITE_OK but yields
    // no handle.
    if (!m_stmt)
        throw Exception("The statement is empty.");
}

// Finalizing releases the statement, and with it lets a connection closed by sqlite3_close_v2
// finish closing.
TDbStatement::~TDbStatement() { sqlite3_finalize(m_stmt); }

void TDbStatement::Bind(int index1, const QVariant& value, ColumnKind kind)
{
    int rc = SQLITE_OK;
    // index1 is 1-based. An invalid or null value binds NULL whatever the kind.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index1);
    } else {
        switch (kind) {
        case ColumnKind::Integer:
            rc = sqlite3_bind_int64(m_stmt, index1, value.toLongLong());
            break;
        case ColumnKind::YesNo:
            rc = sqlite3_bind_int(m_stmt, index1, value.toBool() ? 1 : 0);
            break;
        case ColumnKind::Double:
        case ColumnKind::Currency:
            rc = sqlite3_bind_double(m_stmt, index1, value.toDouble());
            break;
        case ColumnKind::DateTime: {
            // Dates are bound as text in the storage form that parseDateTime reads back first.
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because s is destroyed at the end of
            // this block.
            const QByteArray s = DbValue::DateTimeToStorage(value.toDateTime()).toUtf8();
            rc = sqlite3_bind_text(m_stmt, index1, s.constData(), s.size(), SQLITE_TRANSIENT);
            break;
        }
        case ColumnKind::LongBinary: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, index1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case ColumnKind::Unknown:
            // With an unknown kind the variant's own type decides: bytes bind as a blob, int, long
            // and bool as an integer, and double as a real. Anything else falls through to text.
            if (value.typeId() == QMetaType::QByteArray) {
                const QByteArray b = value.toByteArray();
                rc = sqlite3_bind_blob64(m_stmt, index1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Bool) {
                rc = sqlite3_bind_int64(m_stmt, index1, value.toLongLong());
                break;
            }
            if (value.typeId() == QMetaType::Double) {
                rc = sqlite3_bind_double(m_stmt, index1, value.toDouble());
                break;
            }
            [[fallthrough]];
        default: {
            const QByteArray s = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index1, s.constData(), s.size(), SQLITE_TRANSIENT);
        }
        }
    }
    m_conn.Check(rc);
}

bool TDbStatement::Step()
{
    // Returns true for each row and false once the statement is done. Any other code throws
    // through Check.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_conn.Check(rc);
    return false;
}

void TDbStatement::Reset()
{
    // Bindings are cleared as well, so a statement run again must be bound afresh.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int TDbStatement::ColumnCount() const { return sqlite3_column_count(m_stmt); }

QString TDbStatement::ColumnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

QString TDbStatement::ColumnDeclaredType(int i) const
{
    const char* t = sqlite3_column_decltype(m_stmt, i);
    // SQLite gives no declared type for a column that is an expression; that comes back as an
    // empty string.
    return t ? QString::fromUtf8(t) : QString();
}

bool TDbStatement::ColumnIsNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

QVariant TDbStatement::ColumnValue(int i, ColumnKind kind) const
{
    // Each kind takes a value only in the storage that fits it; anything else falls to the
    // as-stored switch below. For example, text "abc" in an Integer column comes back as the
    // QString "abc", and a YesNo column holding 0.5 reads as int64 0, that is false.
    const int storage = sqlite3_column_type(m_stmt, i);
    if (storage == SQLITE_NULL)
        return QVariant();
    auto text = [&]() {
        // The text is fetched before its byte count, so the count measures the UTF-8 form that
        // sqlite3_column_text has just produced.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    };
    switch (kind) {
    case ColumnKind::Integer:
        if (storage == SQLITE_INTEGER) {
            const qint64 v = sqlite3_column_int64(m_stmt, i);
            return v >= INT_MIN && v <= INT_MAX ? QVariant(int(v)) : QVariant(qlonglong(v));
        }
        break;
    case ColumnKind::YesNo:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return sqlite3_column_int64(m_stmt, i) != 0;
        break;
    case ColumnKind::Double:
    case ColumnKind::Currency:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return sqlite3_column_double(m_stmt, i);
        break;
    case ColumnKind::DateTime:
        if (storage == SQLITE_TEXT) {
            const QDateTime dt = parseDateTime(text());
            if (dt.isValid())
                return dt;
        }
        break;
    case ColumnKind::Text:
    case ColumnKind::Memo:
        // Numbers in a Text or Memo column are read through sqlite3_column_text, which makes
        // SQLite give them as text.
        if (storage != SQLITE_BLOB)
            return text();
        break;
    default:
        break;
    }
    // Stored in another form than the column's kind (a foreign file): give it as stored.
    switch (storage) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(m_stmt, i);
        return v >= INT_MIN && v <= INT_MAX ? QVariant(int(v)) : QVariant(qlonglong(v));
    }
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, i);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    default:
        return text();
    }
}

// ---------------------------------------------------------------------------
// Read-only cursor

TDbReader::TDbReader(const TDbConnection& conn, const QString& jetSql)
    : m_stmt(std::make_unique<TDbStatement>(conn, TranslateJetSql(jetSql)))
{
    // Names and declared kinds are read once, when the reader is built; Value and Text then use
    // them for every row.
    for (int i = 0; i < m_stmt->ColumnCount(); ++i)
        m_columns.push_back({m_stmt->ColumnName(i), ColumnTypeFromDeclared(m_stmt->ColumnDeclaredType(i))});
}

bool TDbReader::Next() { return m_stmt->Step(); }

int TDbReader::FieldIndex(const QString& name) const
{
    // Matches names ignoring case and returns the first match, or -1 when none matches.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TDbReader::Value(int i) const { return m_stmt->ColumnValue(i, m_columns[i].type.kind); }

QVariant TDbReader::Value(const QString& name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw Exception::fmt("Item cannot be found in the collection: field '%1'.", name);
    return Value(i);
}

QString TDbReader::Text(const QString& name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw Exception::fmt("Item cannot be found in the collection: field '%1'.", name);
    // Formats the value with the column's kind, as DbValue::ToText does, so a YesNo value gives
    // True or False.
    return DbValue::ToText(Value(i), m_columns[i].type.kind);
}

// ---------------------------------------------------------------------------
// Transactions

TDbTransaction::~TDbTransaction()
{
    // Rolls back only when Commit has not succeeded and the connection is still open. Errors are
    // swallowed, because a destructor must not throw.
    if (!m_done && m_conn.Connected()) {
        try {
            m_conn.RollbackTrans();
        } catch (...) {
            // Nothing more can be done in a destructor; the engine keeps its state.
        }
    }
}

void TDbTransaction::Commit()
{
    m_conn.CommitTrans();
    // m_done is set only after CommitTrans returns, so a commit that throws still leaves the
    // rollback to the destructor.
    m_done = true;
}
