#pragma once
// What a text column of TColumnStore keeps for sorting, grouping and
// filtering besides its values: order keys in collation order (TTextKeys)
// and case-folded texts (TFoldedTexts). Both read the column's values
// through a TTextSource and are owned by the column store, which keeps them
// up to date row by row (see TColumnStore).
#include "uCollation.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <atomic>
#include <memory>
#include <vector>

// A text column's values as they stand: the store's buffers, which nobody
// changes while a TTextSource is in use (keys may be made on another thread;
// see TColumnStore::settle).
struct TTextSource {
    int rows;
    const char* null;                        // per row: 1 for null
    const std::pair<quint32, quint32>* text; // per row: offset and length in arena
    const char* arena;                       // UTF-8
    QHash<int, QVariant> odd;                // values held in another form (a copy)
};

// Whether the first few thousand texts of source repeat (half of them or
// more): TTextKeys::Build then looks every text up and keys each distinct
// one once, which for a column of few distinct texts (genres) is quicker
// than keying every row. All empty and all null: true.
bool TextsRepeat(const TTextSource& source);

// Order keys of a text column (see TColumnStore::orderKey).
//
// Every distinct text (ignoring case) has a key; the keys ascend in collation
// order with gaps between them, so that a new text usually gets a key between
// its neighbours without touching any other row. When a gap is used up, all
// keys are dealt out afresh (generation counts these renumberings). A distinct
// entry names its text by offset into the store's arena, which only grows, or
// into side for values held in another form. Entries no row uses any more
// stay: they still order correctly and cost little.
struct TTextKeys {
    static constexpr qint64 Gap = qint64(1) << 24;

    struct Ref {
        quint32 offset = 0;
        quint32 length = 0;
        bool side = false;
    };
    struct Distinct {
        qint64 key;
        Ref text;
    };

    std::unique_ptr<TCollation> collation; // for texts placed later
    std::vector<qint64> keys;       // per row
    // Every row ascending by key, nulls first, equal keys by row: the order
    // the keys were made in, kept for a column of nearly distinct texts
    // (titles), whose rows a sort would otherwise order all over again.
    // Empty when not kept, and from the first row added, removed or placed.
    std::vector<int> rowsInOrder;
    std::vector<Distinct> distinct; // ascending keys, collation order
    QByteArray side;                // texts of rows held in another form
    quint64 generation = 0;

    TTextKeys();
    ~TTextKeys();

    // Thrown by Build when unwanted was set.
    struct Unwanted {};
    // The keys of every row of source. Touches nothing but source and what it
    // makes, so it may run on any thread; for a large column it takes a second
    // thread for a while. unwanted (may be null) is looked at now and then.
    static std::unique_ptr<TTextKeys> Build(const TTextSource& source, const std::atomic<bool>* unwanted = nullptr);

    // Position of the first distinct entry not before text, and whether it
    // equals text (ignoring case).
    std::pair<size_t, bool> LowerBound(const char* arena, const QString& text) const;
    // Gives row, whose value in source was just written, its key.
    void Place(int row, const TTextSource& source);
    // A null row added at the end, or a row removed.
    void AppendNull();
    void Remove(int row);

private:
    void renumber();
    void keepRowOrder(const std::vector<int>& order, const std::vector<int>& uniqueOf);
};

// The case-folded texts of a text column, for "contains" filters. Made whole
// on first use; a written row gets new bytes at the end of the arena, the old
// ones stay as garbage until the next Build.
struct TFoldedTexts {
    std::vector<std::pair<quint32, quint32>> rows; // per row: offset and length in arena
    QByteArray arena;
    qint64 garbage = 0;
    // The texts in the arena as they follow each other: offset and row, for
    // every text written, ascending by offset. A row written again or removed
    // since leaves an entry that its rows entry no longer matches.
    std::vector<std::pair<quint32, int>> spans;

    static std::unique_ptr<TFoldedTexts> Build(const TTextSource& source);
    // Enough garbage to make it afresh.
    bool Wasteful() const { return garbage > arena.size() / 2 + (1 << 20); }
    void AppendEmpty() { rows.emplace_back(0, 0); }
    void Write(int row, const TTextSource& source);
    void Remove(int row);

    // needle: case-folded (TColumnStore::FoldText), not empty.
    bool Contains(int row, const QByteArray& needle) const;
    // Per row of the column: 1 where the text contains needle (null: never).
    std::vector<char> RowsContaining(const QByteArray& needle, const char* null) const;
    // The same straight from source, without the folded texts, where its
    // texts are all ASCII and follow each other in row order in its arena
    // (as read, none written since): else false, and the folded texts are
    // needed. Quicker than making them for a keystroke or two.
    static bool RowsContainingAscii(const TTextSource& source, const QByteArray& needle, std::vector<char>& hits);

private:
    static std::unique_ptr<TFoldedTexts> buildPlain(const TTextSource& source);
};
