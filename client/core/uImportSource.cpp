/*
 * Opens other databases to import from, behind one interface. backendFor reads the connection
 * text: a Data Source file is opened by its first bytes, either through libmdb for Access or
 * through the engine layer for SQLite; otherwise the DSN and Driver parts become an ODBC
 * connection through Qt SQL. Each backend lists its tables and opens a TImportQuery. The query's
 * Next fills one row of QVariants typed by ColumnType kinds, with a missing value as an invalid
 * QVariant. TImportDatabase holds one backend per connection text, and queries borrow that
 * backend's handle, so they must be destroyed first.
 */
#include "uImportSource.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

extern "C" {
#include <mdbsql.h>
#include <mdbtools.h>
}

namespace {

// Access files name their engine at offset 4 of their first page.
const QByteArray JetSignature("Standard Jet DB", 15);
const QByteArray AceSignature("Standard ACE DB", 15);
// The explicit length of 16 keeps the terminating NUL of SQLite's header string inside the
// compared bytes.
const QByteArray SqliteSignature("SQLite format 3\0", 16);

// libmdb writes dates and yes/no values in these forms for us to read back.
const char* const MdbDateFormat = "%Y-%m-%d %H:%M:%S";
// Must describe the same fields as MdbDateFormat, so that mdbValue can parse back what libmdb
// writes for every date column.
const char* const MdbDateReadBack = "yyyy-MM-dd HH:mm:ss";

void sortIgnoringCase(QStringList& names)
{
    // Orders names ignoring case, so "apple" comes before "Banana"; a plain compare would put
    // every uppercase initial first.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

// The table named by a statement of the form "SELECT * FROM [name]", or empty.
QString wholeTableOf(const QString& statement)
{
    // Matches only the exact form ImportStatement builds, case included. A name holding ']' and
    // any hand-written variant such as "select * from [T]" give an empty result, and the statement
    // then goes to the SQL engine instead.
    static const QRegularExpression pattern(QStringLiteral("^SELECT \\* FROM \\[([^\\]]+)\\]$"));
    const QRegularExpressionMatch m = pattern.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

// --- Access through libmdb -------------------------------------------------------------

ColumnType mdbColumnType(int mdbType, int size)
{
    // Only Text keeps libmdb's column size; any libmdb type not listed here becomes Text with that
    // size.
    switch (mdbType) {
    case MDB_BOOL:
        return {ColumnKind::YesNo, 0};
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return {ColumnKind::Integer, 0};
    case MDB_MONEY:
        return {ColumnKind::Currency, 0};
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return {ColumnKind::Double, 0};
    case MDB_DATETIME:
        return {ColumnKind::DateTime, 0};
    case MDB_OLE:
    case MDB_BINARY:
        return {ColumnKind::LongBinary, 0};
    case MDB_MEMO:
        return {ColumnKind::Memo, 0};
    default:
        return {ColumnKind::Text, size};
    }
}

// The bound text of one Access value in the program's form.
QVariant mdbValue(const char* text, int length, const ColumnType& type)
{
    // The text is read as libmdb formatted it after configureMdb. Yes/no is true only for "1".
    // Unparsable integers become 0. Doubles are read with the C locale, so the separator is a
    // point whatever the user's locale.
    const QString s = QString::fromUtf8(text, length);
    switch (type.kind) {
    case ColumnKind::YesNo:
        return s == QLatin1String("1");
    case ColumnKind::Integer:
        return s.toInt();
    case ColumnKind::Currency:
    case ColumnKind::Double:
        return QLocale::c().toDouble(s);
    case ColumnKind::DateTime: {
        // A date that does not fit MdbDateReadBack is kept as its text rather than dropped.
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(MdbDateReadBack));
        return dt.isValid() ? QVariant(dt) : QVariant(s);
    }
    // Binary columns keep the raw bound bytes, taken from the original buffer rather than from the
    // UTF-8 string.
    case ColumnKind::LongBinary:
        return QByteArray(text, length);
    default:
        return s;
    }
}

// Buffers bound to the columns of a libmdb table, one per column.
struct TMdbBindings {
    // Each buffer is zero-filled and one byte longer than libmdb's bind size. The matching entry
    // in lengths receives the length libmdb writes for the current row.
    std::vector<QByteArray> buffers;
    std::vector<int> lengths;
    void resize(size_t n, size_t bindSize)
    {
        buffers.assign(n, QByteArray(int(bindSize) + 1, '\0'));
        lengths.assign(n, 0);
    }
};

void configureMdb(MdbHandle* mdb)
{
    // Short dates get the same format as full dates, so one read-back format covers both. Numeric
    // booleans are what the "1" test in mdbValue expects. This must run before any row is read.
    mdb_set_date_fmt(mdb, MdbDateFormat);
    mdb_set_shortdate_fmt(mdb, MdbDateFormat);
    mdb_set_boolean_fmt_numbers(mdb);
}

// One table of an Access file, read row by row with its columns' types.
class TMdbTableQuery : public TImportQuery {
public:
    // Reads the table definition and its columns, rewinds to the first row, then binds every
    // column. If the table cannot be read, the constructor throws before anything is owned, and no
    // destructor runs.
    TMdbTableQuery(MdbHandle* mdb, MdbCatalogEntry* entry, QString connectionText)
        : m_mdb(mdb), m_connectionText(std::move(connectionText))
    {
        m_table = mdb_read_table(entry);
        if (!m_table)
            throw Exception(QStringLiteral("Cannot read the table '%1'.").arg(QString::fromUtf8(entry->object_name)));
        mdb_read_columns(m_table);
        mdb_rewind_table(m_table);
        // The buffers are sized once, before binding, because libmdb keeps their addresses;
        // resizing them later would leave libmdb writing into freed memory.
        m_bound.resize(m_table->num_cols, mdb->bind_size);
        for (unsigned i = 0; i < m_table->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i));
            m_columns.push_back({QString::fromUtf8(col->name), mdbColumnType(col->col_type, col->col_size)});
            m_mdbTypes.push_back(col->col_type);
            // libmdb numbers bound columns from 1.
            mdb_bind_column(m_table, int(i + 1), m_bound.buffers[i].data(), &m_bound.lengths[i]);
        }
    }
    // Frees only the table definition; the MdbHandle belongs to the TMdbBackend that created this
    // query.
    ~TMdbTableQuery() override { mdb_free_tabledef(m_table); }

    QString ConnectionText() const override { return m_connectionText; }
    QVector<TDbColumn> Columns() const override { return m_columns; }
    bool Next(QVariantList& row) override
    {
        // A successful fetch overwrites every bound buffer and length, so each call converts fresh
        // values.
        if (!mdb_fetch_row(m_table))
            return false;
        row.clear();
        for (int i = 0; i < m_columns.size(); ++i)
            row << value(i);
        return true;
    }

private:
    // OLE columns are not taken from the bound buffer: a non-zero bound length triggers a full
    // read. The result is copied into a QByteArray and freed with g_free. A zero length or a
    // failed read gives a missing value.
    QVariant value(int i)
    {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i));
        if (m_mdbTypes[size_t(i)] == MDB_OLE) {
            size_t size = 0;
            void* data = m_bound.lengths[size_t(i)] ? mdb_ole_read_full(m_mdb, col, &size) : nullptr;
            if (!data)
                return QVariant();
            const QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
            g_free(data);
            return bytes;
        }
        // libmdb leaves a null without length; a yes/no is never null.
        if (m_bound.lengths[size_t(i)] == 0 && m_columns[i].type.kind != ColumnKind::YesNo)
            return QVariant();
        return mdbValue(m_bound.buffers[size_t(i)].constData(), m_bound.lengths[size_t(i)], m_columns[i].type);
    }

    // Borrowed from the backend and used for OLE reads; it must outlive the query.
    MdbHandle* m_mdb;
    MdbTableDef* m_table = nullptr;
    QString m_connectionText;
    QVector<TDbColumn> m_columns;
    std::vector<int> m_mdbTypes;
    TMdbBindings m_bound;
};

// A typed SELECT on an Access file through mdbtools' SQL engine, which knows
// a plain subset of SQL (columns, one table, WHERE, LIMIT).
class TMdbSqlQuery : public TImportQuery {
public:
    // Opens its own libmdb handle on the file by path, separate from the backend's handle. It runs
    // the statement, fails on an engine error or when no table results, then binds one buffer per
    // result column.
    TMdbSqlQuery(const QString& path, const QString& statement, QString connectionText) : m_connectionText(std::move(connectionText))
    {
        m_sql = mdb_sql_init();
        if (!mdb_sql_open(m_sql, QFile::encodeName(path).data()))
            fail(QStringLiteral("Cannot open the database '%1'.").arg(path));
        configureMdb(m_sql->mdb);
        mdb_sql_run_query(m_sql, statement.toUtf8().constData());
        if (mdb_sql_has_error(m_sql) || !m_sql->cur_table)
            fail(mdb_sql_has_error(m_sql) ? QString::fromUtf8(mdb_sql_last_error(m_sql)) : QStringLiteral("The statement returns no rows."));
        m_bound.resize(m_sql->num_columns, m_sql->mdb->bind_size);
        for (unsigned i = 0; i < m_sql->num_columns; ++i) {
            auto* column = static_cast<MdbSQLColumn*>(g_ptr_array_index(m_sql->columns, i));
            const QString name = QString::fromUtf8(column->name);
            // The SQL engine reports only names, so the type is looked up by name in the queried
            // table.
            m_columns.push_back({name, typeOf(name)});
            mdb_sql_bind_column(m_sql, int(i + 1), m_bound.buffers[i].data(), &m_bound.lengths[i]);
        }
    }
    ~TMdbSqlQuery() override
    {
        if (m_sql)
            mdb_sql_exit(m_sql);
    }

    QString ConnectionText() const override { return m_connectionText; }
    QVector<TDbColumn> Columns() const override { return m_columns; }
    bool Next(QVariantList& row) override
    {
        // Each fetch refills the bound buffers; a bound length of zero marks a missing value,
        // except for yes/no columns.
        if (!mdb_sql_fetch_row(m_sql, m_sql->cur_table))
            return false;
        row.clear();
        for (int i = 0; i < m_columns.size(); ++i) {
            const int length = m_bound.lengths[size_t(i)];
            row << (length == 0 && m_columns[i].type.kind != ColumnKind::YesNo
                        ? QVariant()
                        : mdbValue(m_bound.buffers[size_t(i)].constData(), length, m_columns[i].type));
        }
        return true;
    }

private:
    // Closes the SQL engine before throwing, because a throw from the constructor skips the
    // destructor.
    [[noreturn]] void fail(const QString& message)
    {
        mdb_sql_exit(m_sql);
        m_sql = nullptr;
        throw Exception(message);
    }
    // Finds the table column with the same name, ignoring case. A name matching no column, or
    // matching only an OLE column, is treated as Text of 255, so such values arrive as strings.
    ColumnType typeOf(const QString& name) const
    {
        MdbTableDef* table = m_sql->cur_table;
        for (unsigned c = 0; c < table->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            if (name.compare(QString::fromUtf8(col->name), Qt::CaseInsensitive) == 0 && col->col_type != MDB_OLE)
                return mdbColumnType(col->col_type, col->col_size);
        }
        return {ColumnKind::Text, 255};
    }

    MdbSQL* m_sql = nullptr;
    QString m_connectionText;
    QVector<TDbColumn> m_columns;
    TMdbBindings m_bound;
};

// --- SQLite through the program's engine layer -------------------------------------------

class TSqliteQuery : public TImportQuery {
public:
    // The column names and types come from the engine layer's reader, and ConnectionText reports
    // the connection's own string rather than the text passed to OpenQuery.
    TSqliteQuery(const TDbConnection& conn, const QString& statement) : m_reader(conn, statement), m_connectionText(conn.ConnectionString())
    {
        for (int i = 0; i < m_reader.FieldCount(); ++i)
            m_columns.push_back(m_reader.Column(i));
    }
    QString ConnectionText() const override { return m_connectionText; }
    QVector<TDbColumn> Columns() const override { return m_columns; }
    bool Next(QVariantList& row) override
    {
        if (!m_reader.Next())
            return false;
        row.clear();
        for (int i = 0; i < m_columns.size(); ++i) {
            const QVariant v = m_reader.Value(i);
            // A null from the reader becomes an invalid QVariant, so every backend reports a
            // missing value the same way.
            row << (v.isNull() ? QVariant() : v);
        }
        return true;
    }

private:
    TDbReader m_reader;
    QString m_connectionText;
    QVector<TDbColumn> m_columns;
};

// --- ODBC through Qt SQL --------------------------------------------------------------

ColumnType sqlColumnType(const QSqlField& field)
{
    // Types come from the Qt driver's metatype, and ODBC never yields Currency. Other types with a
    // length from 1 to 255 become Text of that length; any other length, such as 300 or an unknown
    // 0 or -1, gives Memo.
    switch (field.metaType().id()) {
    case QMetaType::Bool:
        return {ColumnKind::YesNo, 0};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return {ColumnKind::Integer, 0};
    case QMetaType::Double:
    case QMetaType::Float:
        return {ColumnKind::Double, 0};
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return {ColumnKind::DateTime, 0};
    case QMetaType::QByteArray:
        return {ColumnKind::LongBinary, 0};
    default:
        return field.length() > 0 && field.length() <= 255 ? ColumnType{ColumnKind::Text, field.length()} : ColumnType{ColumnKind::Memo, 0};
    }
}

class TOdbcQuery : public TImportQuery {
public:
    TOdbcQuery(const QSqlDatabase& db, const QString& statement, QString connectionText)
        : m_query(db), m_connectionText(std::move(connectionText))
    {
        // Rows are read once, in order, so the driver need not keep earlier rows for scrolling
        // back.
        m_query.setForwardOnly(true);
        if (!m_query.exec(statement))
            throw Exception(m_query.lastError().text());
        const QSqlRecord record = m_query.record();
        for (int i = 0; i < record.count(); ++i)
            m_columns.push_back({record.fieldName(i), sqlColumnType(record.field(i))});
    }
    QString ConnectionText() const override { return m_connectionText; }
    QVector<TDbColumn> Columns() const override { return m_columns; }
    bool Next(QVariantList& row) override
    {
        // next() is false both at the end and on a failure; lastError separates the two, so a
        // broken fetch raises instead of ending the import early.
        if (!m_query.next()) {
            if (m_query.lastError().isValid())
                throw Exception(m_query.lastError().text());
            return false;
        }
        row.clear();
        for (int i = 0; i < m_columns.size(); ++i)
            row << (m_query.isNull(i) ? QVariant() : m_query.value(i));
        return true;
    }

private:
    QSqlQuery m_query;
    QString m_connectionText;
    QVector<TDbColumn> m_columns;
};

} // namespace

// --- backends -----------------------------------------------------------------------

class TImportDatabase::TBackend {
public:
    // One per connection: lists user tables and opens queries that read through the backend's own
    // handle.
    virtual ~TBackend() = default;
    virtual QStringList Tables() const = 0;
    virtual std::unique_ptr<TImportQuery> OpenQuery(const QString& statement, const QString& connectionText) = 0;
};

namespace {

class TMdbBackend : public TImportDatabase::TBackend {
public:
    // Opens the file, sets the read-back formats and loads the table catalogue. The handle is
    // closed before the catalogue error is thrown, because the destructor does not run for a
    // constructor that throws.
    explicit TMdbBackend(const QString& path) : m_path(path)
    {
        m_mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (!m_mdb)
            throw Exception(QStringLiteral("Cannot open the Access database '%1'.").arg(QDir::toNativeSeparators(path)));
        configureMdb(m_mdb);
        if (!mdb_read_catalog(m_mdb, MDB_TABLE)) {
            mdb_close(m_mdb);
            throw Exception(QStringLiteral("Cannot read the tables of the Access database '%1'.").arg(QDir::toNativeSeparators(path)));
        }
    }
    ~TMdbBackend() override { mdb_close(m_mdb); }

    QStringList Tables() const override
    {
        QStringList names;
        for (unsigned i = 0; i < m_mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_mdb->catalog, i));
            // Keeps user tables only; system tables and other catalogue objects are skipped.
            if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
                names << QString::fromUtf8(entry->object_name);
        }
        sortIgnoringCase(names);
        return names;
    }

    // "SELECT * FROM [name]" is served by reading the catalogued table directly, found by name
    // ignoring case, on this backend's handle. Any other statement goes to the SQL engine on a new
    // handle. A bracketed name not in the catalogue raises.
    std::unique_ptr<TImportQuery> OpenQuery(const QString& statement, const QString& connectionText) override
    {
        const QString table = wholeTableOf(statement);
        if (table.isEmpty())
            return std::make_unique<TMdbSqlQuery>(m_path, statement, connectionText);
        for (unsigned i = 0; i < m_mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_mdb->catalog, i));
            if (entry->object_type == MDB_TABLE && table.compare(QString::fromUtf8(entry->object_name), Qt::CaseInsensitive) == 0)
                return std::make_unique<TMdbTableQuery>(m_mdb, entry, connectionText);
        }
        throw Exception(QStringLiteral("The database cannot find the input table or query '%1'.").arg(table));
    }

private:
    QString m_path;
    MdbHandle* m_mdb = nullptr;
};

class TSqliteBackend : public TImportDatabase::TBackend {
public:
    // Opens at once, so a bad file or connection text raises from backendFor.
    explicit TSqliteBackend(const QString& connectionText)
    {
        m_conn.SetConnectionString(connectionText);
        m_conn.Open();
    }
    QStringList Tables() const override
    {
        QStringList names;
        for (const TDbTableInfo& t : m_conn.Tables())
            if (t.kind == QLatin1String("TABLE"))
                names << t.name;
        sortIgnoringCase(names);
        return names;
    }
    // The text is unused here; TSqliteQuery takes its ConnectionText from m_conn.
    std::unique_ptr<TImportQuery> OpenQuery(const QString& statement, const QString&) override
    {
        return std::make_unique<TSqliteQuery>(m_conn, statement);
    }

private:
    TDbConnection m_conn;
};

class TOdbcBackend : public TImportDatabase::TBackend {
public:
    explicit TOdbcBackend(const QString& odbcText)
    {
        // The counter gives each backend its own Qt connection name, such as suffix 0 and then 1,
        // so two backends never share or remove each other's connection.
        static QAtomicInt serial;
        m_name = QStringLiteral("tovra-import-%1").arg(serial.fetchAndAddRelaxed(1));
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            throw Exception(QStringLiteral("ODBC data sources cannot be reached: the Qt ODBC driver is not installed."));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(odbcText);
        // The login and connection timeouts both take ConnectTimeoutSeconds, for example 5 seconds
        // each.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(TImportDatabase::ConnectTimeoutSeconds));
        if (!db.open()) {
            const QString reason = db.lastError().text();
            // The local handle is released before removeDatabase, because Qt keeps a connection
            // that is still referenced.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw Exception(reason.trimmed().isEmpty() ? QStringLiteral("Cannot connect to the ODBC data source.") : reason);
        }
    }
    ~TOdbcBackend() override
    {
        {
            // The inner scope ends this handle before removeDatabase for the same reason.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QStringList Tables() const override
    {
        QStringList names = QSqlDatabase::database(m_name, false).tables(QSql::Tables);
        sortIgnoringCase(names);
        return names;
    }
    std::unique_ptr<TImportQuery> OpenQuery(const QString& statement, const QString& connectionText) override
    {
        return std::make_unique<TOdbcQuery>(QSqlDatabase::database(m_name, false), statement, connectionText);
    }

private:
    QString m_name;
};

// The ODBC part of a connection text, or empty when it names no ODBC source.
QString odbcPart(const QString& connectionText)
{
    // Drops every Provider part and keeps the others in order. The result is non-empty only when
    // some key is DSN or Driver: "Provider=MSDASQL;DSN=Books" gives "DSN=Books", while
    // "Provider=X;Data Source=f" gives empty.
    QStringList kept;
    bool odbc = false;
    for (const QString& part : connectionText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
        if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
            continue;
        odbc = odbc || key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0 || key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0;
        kept << part;
    }
    return odbc ? kept.join(QLatin1Char(';')) : QString();
}

std::unique_ptr<TImportDatabase::TBackend> backendFor(const QString& connectionText)
{
    const TConnectionString parsed = TConnectionString::Parse(connectionText);
    // A Data Source selects a file unless the provider starts with MSDASQL, the ODBC provider, in
    // which case the text falls through to odbcPart.
    if (!parsed.dataSource.isEmpty() && !parsed.provider.startsWith(QLatin1String("MSDASQL"), Qt::CaseInsensitive)) {
        const QString path = parsed.dataSource;
        if (!QFileInfo::exists(path))
            throw Exception(QStringLiteral("Could not find file '%1'.").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
        // The kind comes from the file's content, so the extension does not matter.
        switch (DatabaseFileKind(path)) {
        case TDatabaseFileKind::Access:
            return std::make_unique<TMdbBackend>(path);
        case TDatabaseFileKind::Sqlite:
            // The engine layer is reopened with a connection text rebuilt from the path by
            // JetConnectionText.
            return std::make_unique<TSqliteBackend>(JetConnectionText(path));
        case TDatabaseFileKind::NotDatabase:
            break;
        }
        throw Exception(QStringLiteral("%1 is neither an Access nor an SQLite database.").arg(QDir::toNativeSeparators(path)));
    }
    const QString odbc = odbcPart(connectionText);
    if (odbc.isEmpty())
        throw Exception(QStringLiteral("The connection text names no database file (Data Source=...) and no ODBC data source (DSN=... or Driver=...)."));
    return std::make_unique<TOdbcBackend>(odbc);
}

} // namespace

// --- public -------------------------------------------------------------------------

TDatabaseFileKind DatabaseFileKind(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TDatabaseFileKind::NotDatabase;
    // Reads up to 32 bytes. A shorter file yields a shorter head and a shorter engine slice, so
    // neither signature can match and the result is NotDatabase.
    const QByteArray head = file.read(32);
    if (head.startsWith(SqliteSignature))
        return TDatabaseFileKind::Sqlite;
    const QByteArray engine = head.mid(4, 15);
    if (engine == JetSignature || engine == AceSignature)
        return TDatabaseFileKind::Access;
    return TDatabaseFileKind::NotDatabase;
}

QString JetConnectionText(const QString& path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}

QString ImportStatement(const QString& objectText)
{
    // For example, "select Name from T" passes through unchanged, while "Orders" becomes "SELECT *
    // FROM [Orders]".
    if (objectText.left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0)
        return objectText;
    return QStringLiteral("SELECT * FROM [%1]").arg(objectText);
}

// Defined here, where TBackend is complete, because destroying the unique_ptr member needs the
// full type.
TImportDatabase::TImportDatabase() = default;
TImportDatabase::~TImportDatabase() = default;

void TImportDatabase::Connect(const QString& connectionText)
{
    // The same text keeps the existing backend. Otherwise the old one is closed first, so a
    // failing backendFor leaves the object disconnected with an empty connection text.
    if (m_backend && connectionText == m_connectionText)
        return;
    Disconnect();
    m_backend = backendFor(connectionText);
    m_connectionText = connectionText;
}

void TImportDatabase::Disconnect()
{
    // Destroying the backend closes the libmdb handle or removes the ODBC or SQLite connection, so
    // no query opened from it may still exist.
    m_backend.reset();
    m_connectionText.clear();
}

bool TImportDatabase::Connected() const { return m_backend != nullptr; }

QStringList TImportDatabase::Tables() const
{
    if (!m_backend)
        throw Exception(QStringLiteral("The import source is not connected."));
    return m_backend->Tables();
}

std::unique_ptr<TImportQuery> TImportDatabase::OpenQuery(const QString& objectText)
{
    if (!m_backend)
        throw Exception(QStringLiteral("The import source is not connected."));
    // Every backend but SQLite passes the connection text through, and the query reports it as its
    // ConnectionText.
    return m_backend->OpenQuery(ImportStatement(objectText), m_connectionText);
}
