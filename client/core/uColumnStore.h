#pragma once
// Column-wise storage of a cursor's rows: one typed array per column, text kept
// as UTF-8 in one buffer per column. A collection of 100,000 records then costs
// a few bytes per value instead of a variant and a string object each, and the
// values come straight from SQLite without conversion while loading.
#include "uJetSql.h"

#include <QHash>
#include <QVariant>
#include <cstdint>
#include <vector>

struct sqlite3_stmt;

class TColumnStore {
public:
    // lazy: a picture column whose rows hold only the size of the stored value.
    TColumnStore(ColumnKind kind, bool lazy);

    ColumnKind kind() const { return m_kind; }
    bool lazy() const { return m_lazy; }
    int size() const { return int(m_null.size()); }
    void reserve(int rows);

    // Appends the value of column i of the statement's current row.
    void appendFrom(sqlite3_stmt* st, int i);
    void appendNull();
    // Replaces row's value by column i of the statement's current row.
    void replaceFrom(int row, sqlite3_stmt* st, int i);
    void remove(int row);

    bool isNull(int row) const { return m_null[row] != 0; }
    // The value in the program's form (for a lazy column: the stored size).
    QVariant value(int row) const;

private:
    void readInto(int row, sqlite3_stmt* st, int i);
    void setOdd(int row, const QVariant& v);

    ColumnKind m_kind;
    bool m_lazy;
    std::vector<char> m_null;
    std::vector<qint64> m_ints;                      // Integer, YesNo, DateTime (packed), lazy sizes
    std::vector<double> m_doubles;                   // Double, Currency
    std::vector<std::pair<quint32, quint32>> m_text; // Text, Memo: offset and length in m_arena
    QByteArray m_arena;
    QHash<int, QVariant> m_odd; // values stored in another form than the column's kind (foreign files)
};
