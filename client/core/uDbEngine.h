#pragma once
// The database engine layer: the collection database is an SQLite file reached
// through a connection that reads the program's Jet-style statements (see
// uJetSql.h). It offers what the program needs of an engine: statements,
// transactions, an updatable client-side cursor, a forward read-only cursor,
// the catalogue of tables, and compaction into another file.
//
// Every refusal of the engine is raised as an Exception carrying SQLite's
// message. Everything runs on the user-interface thread.
#include "uError.h"
#include "uColumnStore.h"
#include "uJetSql.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class TRecordReader;
class TReadingKeys;
class TColumnReading;
struct TRecordBlock;

// A column of a table or of a query's result.
struct TDbColumn {
    QString name;
    ColumnType type;
};

// A table as the catalogue lists it; kind is "TABLE" for user tables, "VIEW" for views.
struct TDbTableInfo {
    QString name;
    QString kind;
};

// Parsed "Provider=...;Data Source=..." connection string.
struct TConnectionString {
    QString provider;
    QString dataSource;
    static TConnectionString Parse(const QString& text);
};

class TDbConnection {
public:
    TDbConnection();
    ~TDbConnection(); // closes the file
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    void SetConnectionString(const QString& text);
    QString ConnectionString() const { return m_connectionString; }
    QString Provider() const;   // the provider named by the connection string
    QString FileName() const;   // the database file named by the connection string

    // Opens the file named by the connection string. Never creates a file: a
    // missing, damaged or foreign file fails with a message naming it.
    void Open();
    void Close();
    bool Connected() const { return m_db != nullptr; }

    // Runs one statement of the program's dialect (DDL included); returns the
    // number of rows changed.
    int Execute(const QString& jetSql);

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // Catalogue.
    QVector<TDbTableInfo> Tables() const;
    bool TableExists(const QString& name) const; // ignoring case
    QVector<TDbColumn> Columns(const QString& table) const;
    QStringList Indexes(const QString& table) const; // names as the program gave them
    void RenameTable(const QString& oldName, const QString& newName);

    // Writes a compacted copy of the database at source to target (which must
    // not exist yet). Both are connection strings; the source need not be open.
    // Creates an empty database file at path; fails when a file is there already.
    static void CreateDatabase(const QString& path);

    static void Compact(const QString& sourceConnectionString, const QString& targetConnectionString);

    sqlite3* Handle() const; // raises when not connected
    // Raises Exception with SQLite's message for rc when rc is an error.
    void Check(int rc, const QString& context = QString()) const;

private:
    QString m_connectionString;
    sqlite3* m_db = nullptr;
};

// A prepared statement with RAII finalisation; used by the cursors.
class TDbStatement {
public:
    TDbStatement(const TDbConnection& conn, const QString& sqliteSql);
    ~TDbStatement();
    TDbStatement(const TDbStatement&) = delete;
    TDbStatement& operator=(const TDbStatement&) = delete;

    void Bind(int index1, const QVariant& value, ColumnKind kind);
    bool Step(); // true while a row is available
    void Reset();
    int ColumnCount() const;
    QString ColumnName(int i) const;
    QString ColumnDeclaredType(int i) const;
    QVariant ColumnValue(int i, ColumnKind kind) const;
    bool ColumnIsNull(int i) const;
    sqlite3_stmt* Raw() const { return m_stmt; }

private:
    const TDbConnection& m_conn;
    sqlite3_stmt* m_stmt = nullptr;
};

// Converts a value between the program's forms and a column's kind. Raises
// Exception when text cannot be read as the column's kind.
namespace DbValue {
QVariant FromText(const QString& text, ColumnKind kind, const QString& fieldName);
QString ToText(const QVariant& value, ColumnKind kind);
QVariant Normalise(const QVariant& value, ColumnKind kind, const QString& fieldName);
QString DateTimeToStorage(const QDateTime& dt);
} // namespace DbValue

// Forward-only, read-only cursor: the rows of a query read once, in order.
//   TDbReader r(conn, "SELECT ..."); while (r.Next()) r.Value("m_id");
class TDbReader {
public:
    TDbReader(const TDbConnection& conn, const QString& jetSql);
    bool Next();
    int FieldCount() const { return m_columns.size(); }
    const TDbColumn& Column(int i) const { return m_columns[i]; }
    int FieldIndex(const QString& name) const; // -1 when absent
    QVariant Value(int i) const;
    QVariant Value(const QString& name) const; // raises when absent
    QString Text(const QString& name) const;

private:
    std::unique_ptr<TDbStatement> m_stmt;
    QVector<TDbColumn> m_columns;
};

// Updatable client-side cursor: all rows of a query held in memory with their
// count. Queries over one table are updatable (rows appended, edited, stored,
// cancelled and deleted); a stored new row is read back as stored. Picture
// columns of such queries are fetched from the file only when asked for, so a
// large collection costs little memory.
//
// Reading late (SetReadColumns): a "SELECT *" over one table may read only
// some columns at opening. The others are read late, and nothing a caller
// sees changes: a record's late values are fetched when one is asked for
// (with those of the rows next to it, so that a pass over the rows or a
// screenful of a grid costs one query per block of rows), and a whole column
// is read the first time its Store is asked for (sorting, grouping,
// filtering) or LoadColumn is called. A store writes only the columns that changed,
// so late columns keep their values. A re-read reads every column loaded so
// far.
//
// Moving to another row first stores a pending change that changed something
// and drops one that changed nothing (a new row whose only values are those
// OnNewRecord gave it counts as unchanged). A store the database
// refuses raises, and the edit stays pending with everything typed kept.
class TDbRecordset : public QObject {
    Q_OBJECT
public:
    enum State { dsInactive, dsBrowse, dsEdit, dsInsert };

    explicit TDbRecordset(TDbConnection& conn, QObject* parent = nullptr);
    ~TDbRecordset() override;

    void Open(const QString& jetSql);
    void Close();
    void Requery(); // reads the rows again, keeping the current record when it still exists
    bool Active() const { return m_state != dsInactive; }
    // Rows are still being read in the background; RecordCount grows.
    bool Loading() const { return m_loading; }

    // Reading in the background. Before Open: a "SELECT *" over one table of
    // a database file (without WHERE or ORDER BY) then reads its rows on a
    // worker thread with a read-only connection of its own (uRecordReader.h):
    // Open returns at once with no rows, the rows arrive in blocks
    // (rowsInserted, the first one making row 0 current) while the
    // user-interface thread runs its events, and loadingFinished ends it.
    // Whatever changes rows (Append, Edit, Delete, DeleteRows), re-reads
    // (Requery, which keeps its current record) waits for the rest first
    // (WaitForLoad); a late column loaded meanwhile is read for each block
    // as it arrives. Close stops the reading. The first block reserves room
    // for the whole table. When all are read, the order keys of the text
    // columns read are made on a thread of their own (see
    // TColumnStore::PrepareOrderKeys) before loadingFinished. In a table of
    // KeysWhileReadingFrom rows or more, those of one column (the title) are
    // made block by block as they come (uReadingKeys.h), so that a sort
    // clicked as the last row arrives finds them made.
    static constexpr int KeysWhileReadingFrom = 150000; // made whole at the end: 30 ms and less
    void SetReadInBackground(bool on) { m_readInBackground = on; }
    bool ReadInBackground() const { return m_readInBackground; }
    void WaitForLoad();
    // The engine's message when the background reading failed (the rows read
    // until then stay); empty otherwise.
    QString LoadError() const { return m_loadError; }
    State state() const { return m_state; }
    QString Sql() const { return m_sql; }
    QString BaseTable() const { return m_table; }
    bool Updatable() const { return !m_table.isEmpty(); }

    int RecordCount() const { return int(m_rowids.size()); }
    int RecNo() const { return m_current; } // -1 when there is no row
    void SetRecNo(int row);                 // stores a pending edit first
    bool IsEmpty() const { return m_rowids.empty(); }
    bool Eof() const { return m_eof; }
    void First();
    void Next();
    void Prior();
    void Last();

    int FieldCount() const { return m_columns.size(); }
    const TDbColumn& Column(int i) const { return m_columns[i]; }
    const QVector<TDbColumn>& Columns() const { return m_columns; }
    int FieldIndex(const QString& name) const; // ignoring case; -1 when absent
    int CheckedFieldIndex(const QString& name) const; // raises when absent

    // A value of any row; the current row shows its pending edit.
    QVariant Value(int row, int col) const;
    // The stored value, without the pending edit; pictures are fetched when asked.
    QVariant StoredValue(int row, int col) const;
    bool ValueIsNull(int row, int col) const;
    qint64 RowId(int row) const;

    // Typed read access to the stored values of a column, for sorting,
    // grouping and filtering many rows quickly (see TColumnStore's order keys,
    // month keys and folded texts). A pending edit is not seen until it is
    // stored. Store is null for a column out of range; it lives until the
    // recordset is opened again, re-read or closed (aboutToReset). The others
    // take rows and columns in range.
    // A column read late is read first (see Reading late; a database error
    // then leaves it reading as null here, while Value still fetches it).
    const TColumnStore* Store(int col) const
    {
        if (col < 0 || col >= int(m_store.size()))
            return nullptr;
        if (!m_loaded[size_t(col)])
            loadForStore(col);
        return &m_store[size_t(col)];
    }
    int Compare(int rowA, int rowB, int col) const { return Store(col)->compare(rowA, rowB); }
    qint64 MonthKey(int row, int col) const { return Store(col)->monthKey(row); }
    bool Contains(int row, int col, const QByteArray& foldedNeedle) const { return Store(col)->containsFolded(row, foldedNeedle); }

    // Reading late. Before Open: the fields to read at opening, by name
    // (ignoring case; names the table lacks are ignored). Empty, the
    // default: every column.
    void SetReadColumns(const QStringList& fields);
    QStringList ReadColumns() const { return m_readColumns; }
    bool ColumnLoaded(int col) const { return col >= 0 && col < int(m_loaded.size()) && m_loaded[size_t(col)]; }
    // Reads a late column for every stored row. Raises the engine's message.
    void LoadColumn(int col);
    // Starts reading a late column on a worker of its own (a column the user
    // just showed), so that its first sort, grouping or filter finds it read.
    // Whoever needs the column before the worker is through waits for the
    // rest (Store, LoadColumn). The column is taken only if nothing was
    // written meanwhile; else it is read when needed, as without this. Does
    // nothing while rows are still read, in a transaction, for a query
    // without a table file, or when the column is read or being read.
    void ReadColumnAside(int col);

    // The current record.
    QVariant FieldValue(const QString& name) const;
    QVariant FieldValue(int col) const;
    QString FieldText(const QString& name) const;
    bool FieldIsNull(const QString& name) const;
    void SetFieldValue(const QString& name, const QVariant& value); // starts an edit when browsing
    void SetFieldValue(int col, const QVariant& value);
    void SetFieldText(const QString& name, const QString& text);
    bool Modified() const { return m_modified; }

    void Append();  // a new row at the end becomes current, in Insert state
    void Edit();    // the current row goes into Edit state
    void Post();    // stores the pending row
    void Cancel();  // drops the pending change
    void Delete();  // deletes the current row (a pending insert is cancelled)
    void DeleteRows(QVector<int> rows); // deletes several rows in one transaction

    // Called before a row is stored, with the row pending; may change its fields.
    std::function<void(TDbRecordset&)> BeforePost;
    // Called after Append with the new row current; sets its first values.
    std::function<void(TDbRecordset&)> OnNewRecord;

signals:
    void aboutToReset();
    void reset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged(TDbRecordset::State state);
    void posted(int row); // after a row was stored
    void loadingFinished(); // the background reading ended (LoadError tells how)

private:
    void requireActive() const;
    void requireUpdatable() const;
    void requireCurrent() const;
    void setState(State s);
    void checkBrowseMode();
    void appendRowFrom(TDbStatement& st);
    void refreshRow(int row, qint64 rowid);
    QVariant fetchPicture(qint64 rowid, int col) const;
    QString readExpression(int col) const;
    const QVariant& lateValue(int row, int col) const;
    void fetchLateBlock(int row) const;
    void loadForStore(int col) const;
    void forgetLateValues() const { m_late.clear(); }
    bool startReader(const QString& rest);
    TColumnStore readColumn(int col, const std::vector<qint64>& rowids, const QString& where) const;
    void takeBlock(const std::shared_ptr<TRecordBlock>& block, quint64 generation);
    void reserveRows(const TRecordBlock& first);
    void readerFinished(const QString& error, quint64 generation);
    void stopReader();
    void takeColumnAside();
    void takeColumn(int col, TColumnStore&& store);
    void startReadingKeys();
    QString workerFile() const;
    void dropColumnAside();
    void storePending();
    qint64 insertPending();
    void updatePending();
    void clearPending();
    void moveTo(int row);
    void removeRow(int row);
    void eraseRow(int row);

    TDbConnection& m_conn;
    QString m_sql;
    QString m_table;          // base table of an updatable query
    QString m_selectList;     // the select list used to read rows back
    bool m_allColumns = false; // "SELECT *": the columns were spelled out from the table
    QVector<TDbColumn> m_columns;
    std::vector<TColumnStore> m_store; // one per column; empty while a column is read late
    std::vector<char> m_loaded;        // per column: its store holds every row
    std::vector<char> m_inReader;      // per column: the background reader reads it
    QStringList m_readColumns;         // read at opening; empty: all
    // Late values of a block of rows next to the one last asked for: by row
    // id, the values of every late column (pictures as their size).
    mutable QHash<qint64, QVector<QVariant>> m_late;
    std::vector<qint64> m_rowids;      // -1 for a row not stored yet
    int m_current = -1;
    bool m_eof = true;
    State m_state = dsInactive;
    QVector<QVariant> m_pending; // changed values of the row being edited or inserted
    QVector<bool> m_changed;     // which columns of the pending row changed
    bool m_modified = false;
    bool m_loading = false;
    bool m_readInBackground = false;
    std::unique_ptr<TRecordReader> m_reader;
    // Order keys of one text column made block by block while the reader
    // reads a large table (the title a module names first among the columns
    // to read), handed to the store's keys at the end.
    std::shared_ptr<TReadingKeys> m_readingKeys;
    size_t m_readingKeysCol = 0;
    std::unique_ptr<TColumnReading> m_aside; // a late column read on a worker (ReadColumnAside)
    int m_asideCol = -1;                     // its column
    int m_asideChanges = 0;                  // the connection's total changes when it began
    quint64 m_asideCount = 0;                // columns read aside so far: tells a worker's end from a later one's
    quint64 m_generation = 0; // blocks of a reader stopped since are dropped
    QString m_loadError;
};

// Holds an engine transaction open for a scope: rolled back unless committed.
class TDbTransaction {
public:
    explicit TDbTransaction(TDbConnection& conn) : m_conn(conn) { m_conn.BeginTrans(); }
    ~TDbTransaction();
    void Commit();

private:
    TDbConnection& m_conn;
    bool m_done = false;
};
