/*
 * Reads a table read-only on a thread of its own. The constructor starts run, which turns
 * readAll's result, or any std::exception it throws, into a call of finished. readAll pages
 * through the table by row id with one prepared statement. For each block it rebinds the last row
 * id read and the block size, hands a non-empty block to deliver, and grows the size fourfold up
 * to LargestBlockRows. Stop sets an atomic flag that the loops check between rows, then joins the
 * thread.
 */
#include "uRecordReader.h"

#include "uJetSql.h"

#include <sqlite3.h>

#include <limits>
#include <utility>

namespace {

// The last TailRows rows of a large table come in a block of their own
// rather than at the end of a large one: what is made of each block as it
// comes (TReadingKeys) is then ready soon after the last, instead of a
// large block's work after it. left: rows not read yet (unknown: below 0).
int withTail(int blockRows, qint64 left)
{
    // Unknown (negative) or small remainders keep the size. For example, with 90000 rows left and
    // a block of 64000, 90000 > 65536 and 26000 < 32768, so this block takes 57232 rows and leaves
    // 32768 for the next.
    if (left > 2 * qint64(TRecordReader::TailRows) && left - blockRows < TRecordReader::TailRows)
        return int(left - TRecordReader::TailRows);
    return blockRows;
}

// The worker's own connection and statement, closed however the read ends.
struct Connection {
    sqlite3* db = nullptr;
    // Closing a null handle is a no-op in SQLite, and a handle left by a failed open must still be
    // closed.
    ~Connection() { sqlite3_close(db); }
};
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

QString message(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

} // namespace

TRecordReader::TRecordReader(const QString& databaseFile, const QString& table, const std::vector<TRecordReaderColumn>& columns,
                             Deliver deliver, Finished finished, bool count)
    : m_file(databaseFile), m_table(table), m_columns(columns), m_deliver(std::move(deliver)), m_finished(std::move(finished)),
      m_count(count)
{
    m_thread = std::thread([this] { run(); });
}

TRecordReader::~TRecordReader() { Stop(); }

void TRecordReader::Join()
{
    // The joinable check lets Join, Stop and the destructor run in any order and more than once.
    if (m_thread.joinable())
        m_thread.join();
}

void TRecordReader::Stop()
{
    m_stop = true;
    Join();
}

void TRecordReader::run()
{
    QString error;
    try {
        error = readAll();
    } catch (const std::exception& e) {
        // An exception still ends in a finished call, carrying its text as the error.
        error = QString::fromLocal8Bit(e.what());
    }
    m_finished(error);
}

// The table's rows, quickly counted (-1 when SQLite cannot say).
qint64 TRecordReader::countRows(sqlite3* db) const
{
    const QByteArray sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QuoteIdentifier(m_table)).toUtf8();
    Statement count;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &count.st, nullptr) != SQLITE_OK || sqlite3_step(count.st) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(count.st, 0);
}

QString TRecordReader::readAll()
{
    Connection conn;
    // The connection is used by this thread only. A failed open without a handle means SQLite
    // could not allocate one.
    if (sqlite3_open_v2(m_file.toUtf8().constData(), &conn.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return conn.db ? message(conn.db) : QStringLiteral("out of memory");
    // Waits up to 5000 ms for another connection's lock instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(conn.db, 5000);
    QStringList list;
    for (const TRecordReaderColumn& c : m_columns)
        list << c.expression;
    // Each block starts after the last row id delivered, so a reset between blocks never repeats
    // or skips rows. NULL keeps the select list valid when there are no columns, and store k reads
    // result column k + 1.
    const QByteArray sql = QStringLiteral("SELECT _ROWID_, %1 FROM %2 WHERE _ROWID_ > ? ORDER BY _ROWID_ LIMIT ?")
                               .arg(list.isEmpty() ? QStringLiteral("NULL") : list.join(QLatin1String(", ")), QuoteIdentifier(m_table))
                               .toUtf8();
    Statement st;
    if (sqlite3_prepare_v2(conn.db, sql.constData(), int(sql.size()), &st.st, nullptr) != SQLITE_OK)
        return message(conn.db);
    // The lowest possible row id, so the first block also takes rows with negative ids.
    qint64 after = std::numeric_limits<qint64>::min();
    int blockRows = FirstBlockRows;
    qint64 tableRows = m_count ? countRows(conn.db) : -1;
    const qint64 counted = tableRows;
    qint64 rowsRead = 0;
    while (!m_stop) {
        blockRows = withTail(blockRows, counted - rowsRead);
        auto block = std::make_shared<TRecordBlock>();
        for (const TRecordReaderColumn& c : m_columns) {
            block->stores.emplace_back(c.kind, c.lazy);
            block->stores.back().reserve(blockRows);
        }
        block->rowids.reserve(size_t(blockRows));
        // Only the first block carries the count; later blocks get -1.
        block->tableRows = std::exchange(tableRows, -1);
        sqlite3_bind_int64(st.st, 1, after);
        sqlite3_bind_int(st.st, 2, blockRows);
        int rc;
        while (!m_stop && (rc = sqlite3_step(st.st)) == SQLITE_ROW) {
            block->rowids.push_back(sqlite3_column_int64(st.st, 0));
            for (size_t k = 0; k < block->stores.size(); ++k)
                block->stores[k].appendFrom(st.st, int(k) + 1);
        }
        // A stop ends with an empty error, as a full read does.
        if (m_stop)
            break;
        if (rc != SQLITE_DONE)
            return message(conn.db);
        sqlite3_reset(st.st); // lets writers in between blocks
        // A block shorter than requested means the table is exhausted. For example, asking for
        // 4000 and getting 1200 ends the read. An empty block is not delivered.
        const bool last = int(block->rowids.size()) < blockRows;
        rowsRead += qint64(block->rowids.size());
        if (!block->rowids.empty()) {
            after = block->rowids.back();
            m_deliver(std::move(block));
        }
        if (last)
            break;
        // Sizes go 4000, 16000, 64000, 256000, then 262144.
        blockRows = std::min(LargestBlockRows, blockRows * 4);
    }
    return QString();
}

// No count: the rows are gathered once, without room reserved ahead.
TColumnReading::TColumnReading(const QString& databaseFile, const QString& table, const TRecordReaderColumn& column,
                               std::function<void()> done)
    : store(column.kind, column.lazy)
{
    // The callbacks append to this object's members on the worker thread. The last argument asks
    // for no count, so no room is reserved ahead.
    m_reader = std::make_unique<TRecordReader>(
        databaseFile, table, std::vector<TRecordReaderColumn>{column},
        [this](std::shared_ptr<TRecordBlock> block) {
            rowids.insert(rowids.end(), block->rowids.begin(), block->rowids.end());
            store.appendStore(std::move(block->stores.front()));
        },
        [this, done = std::move(done)](const QString& message) {
            error = message;
            done();
        },
        false);
}
