#pragma once
// Column-wise storage of a cursor's rows: one typed array per column, text kept
// as UTF-8 in one buffer per column. A collection of 100,000 records then costs
// a few bytes per value instead of a variant and a string object each, and the
// values come straight from SQLite without conversion while loading.
//
// A store belongs to one thread, the one that reads and changes it, except
// that its order keys may be made on another (PrepareOrderKeys), which only
// reads its buffers; every member that changes them, or needs the keys,
// waits for that first.
#include "uJetSql.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <cstdint>
#include <atomic>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <vector>

struct sqlite3_stmt;

struct TTextKeys;
struct TFoldedTexts;
struct TTextSource;
struct TKeysJob;

class TColumnStore {
public:
    // lazy: a picture column whose rows hold only the size of the stored value.
    TColumnStore(ColumnKind kind, bool lazy);
    ~TColumnStore();
    TColumnStore(TColumnStore&&) noexcept;
    TColumnStore& operator=(TColumnStore&&) noexcept;

    ColumnKind kind() const { return m_kind; }
    bool lazy() const { return m_lazy; }
    int size() const { return int(m_null.size()); }
    // Room for rows values, and textBytes bytes of text (Text and Memo).
    void reserve(int rows, qsizetype textBytes = 0);
    qsizetype textBytes() const { return m_arena.size(); }

    // Appends the value of column i of the statement's current row.
    void appendFrom(sqlite3_stmt* st, int i);
    void appendNull();
    // Appends every row of other (a store of the same kind, read elsewhere).
    void appendStore(TColumnStore&& other);
    // Replaces row's value by column i of the statement's current row.
    void replaceFrom(int row, sqlite3_stmt* st, int i);
    void remove(int row);

    bool isNull(int row) const { return m_null[row] != 0; }
    // The value in the program's form (for a lazy column: the stored size).
    QVariant value(int row) const;

    // --- Read access for sorting, grouping and filtering ---------------------
    // These read what the store holds and never change a value. The keys and
    // folded texts of text columns are made when first asked for and then kept
    // up to date by appendNull, appendFrom, replaceFrom and remove.

    // Starts making the order keys of the text stores among stores that lack
    // them, on a thread of their own, one store after another, so that the
    // first sort or grouping by a large column finds them made. The stores
    // may be read, changed, moved and destroyed meanwhile: whatever needs
    // the keys or changes a store waits for its keys being made, or drops
    // them when their turn has not come yet.
    // A store's keys may come from elsewhere (makers[i], for stores[i], when
    // given and not empty; it runs on that thread and must give the keys
    // TTextKeys::Build would, or throw TTextKeys::Unwanted when asked to stop).
    using KeysMaker = std::function<std::unique_ptr<TTextKeys>(const TTextSource&, const std::atomic<bool>* unwanted)>;
    static void PrepareOrderKeys(const std::vector<TColumnStore*>& stores, const std::vector<KeysMaker>& makers = {});
    // Text and Memo (not lazy): whether the store has order keys of texts.
    bool usesTextKeys() const;
    // What the order keys of a text column are made of: the store's buffers,
    // valid while the store is not changed.
    TTextSource textSource() const;

    // Order keys: rows compare as their keys compare. Text compares ignoring
    // case, in the collation of the default locale at the time the keys are
    // first made; rows whose texts are equal ignoring case get equal keys.
    // Numbers, dates and yes/no compare by value, pictures by their size.
    // Null has the smallest key; a value held in another form than the
    // column's kind (foreign files) has OddKey, all such values alike.
    static constexpr qint64 NullKey = std::numeric_limits<qint64>::min();
    static constexpr qint64 OddKey = NullKey + 1;
    qint64 orderKey(int row) const;
    void OrderKeys(std::vector<qint64>& out) const; // orderKey of every row, in row order
    // Every row ascending by orderKey, equal keys by row, where a text
    // column's keys kept the order they were made in (else null); valid
    // until the store changes.
    const std::vector<int>* RowsInKeyOrder() const;
    int compare(int rowA, int rowB) const; // -1, 0 or 1 by orderKey
    // Changes whenever the keys of text rows that were not replaced change
    // (they are renumbered now and then as new texts arrive); a caller that
    // copies keys must copy them again then.
    quint64 keyGeneration() const;
    // DateTime: the value's month as year * 12 + month - 1 (NullKey, OddKey as
    // above); other kinds: orderKey.
    qint64 monthKey(int row) const;

    // Text and Memo: whether the row's text, case-folded, contains needle,
    // which must be case-folded UTF-8 (FoldText). An empty needle is in every
    // text that is not null. Other kinds: false.
    bool containsFolded(int row, const QByteArray& needle) const;
    // The same for every row at once, one flag per row: far quicker than
    // asking row by row when most rows are asked.
    std::vector<char> RowsContainingFolded(const QByteArray& needle) const;
    // The case-folded UTF-8 form of text that containsFolded takes as needle.
    static QByteArray FoldText(const QString& text);

    // Text and Memo: where text falls among the column's values in the order
    // of orderKey. key is the order key of the first value not before text (a
    // key above every row's key when there is none); exact tells that the
    // value at key equals text ignoring case.
    struct TextBound {
        qint64 key;
        bool exact;
    };
    TextBound textBound(const QString& text) const;

    // Typed values, for rows that are neither null nor odd.
    bool isOdd(int row) const { return !m_odd.isEmpty() && m_odd.contains(row); }
    bool HasOdd() const { return !m_odd.isEmpty(); }
    qint64 intAt(int row) const { return m_ints[row]; }        // Integer, YesNo, DateTime (packed), lazy sizes
    double doubleAt(int row) const { return m_doubles[row]; }  // Double, Currency
    QByteArrayView textAt(int row) const;                      // Text, Memo: UTF-8
    // The packed form of a DateTime as intAt gives it (Julian day * 86400000 +
    // milliseconds since midnight); it is also the order key. Invalid: NullKey.
    static qint64 PackDateTime(const QDateTime& dt);
    static QDateTime UnpackDateTime(qint64 packed);
    // The month key of a packed DateTime.
    static qint64 MonthOfPacked(qint64 packed);
    // The order key of a Double or Currency value.
    static qint64 DoubleOrderKey(double value);

private:
    void readInto(int row, sqlite3_stmt* st, int i);
    void setOdd(int row, const QVariant& v);

    ColumnKind m_kind;
    bool m_lazy;
    std::vector<char> m_null;
    std::vector<qint64> m_ints;                      // Integer, YesNo, DateTime (packed), lazy sizes
    std::vector<double> m_doubles;                   // Double, Currency
    std::vector<std::pair<quint32, quint32>> m_text; // Text, Memo: offset and length in m_arena
    QByteArray m_arena; // only grows: text once written keeps its offset for the store's life
    QHash<int, QVariant> m_odd; // values stored in another form than the column's kind (foreign files)

    TTextKeys& textKeys() const;     // makes the keys when missing
    void settle() const;             // waits for keys being made elsewhere and takes them
    void textRowChanged(int row);    // after a row's value was written
    const TFoldedTexts& foldedTexts() const; // makes them when missing
    void removeTextKeys(int row);
    mutable std::unique_ptr<TTextKeys> m_textKeys;  // order keys of a text column
    mutable std::unique_ptr<TFoldedTexts> m_folded; // case-folded texts of a text column
    quint64 m_keyGenerationBase = 0; // generations of keys dropped by appendStore
    // Keys being made on another thread (PrepareOrderKeys); it reads the
    // buffers above, so every change to them and the destructor wait first.
    mutable std::future<std::unique_ptr<TTextKeys>> m_keysInMaking;
    mutable std::shared_ptr<TKeysJob> m_keysJob; // how far they are, shared with the thread
};
