#pragma once
// Translation of the program's Jet-style SQL into SQLite's dialect.
//
// The program writes its statements as the Jet engine reads them: [bracketed]
// names, "double-quoted" text values, the words Yes and No, "DELETE * FROM",
// "WITH COMP", "WITH PRIMARY" and the Jet type names. TranslateJetSql turns one
// such statement into an equivalent SQLite statement; anything outside that
// dialect passes through unchanged. It never fails: a statement SQLite cannot
// read is refused later by SQLite with its own message.
#include <QString>

// Kinds of column the program knows; every column of a record table is one of them.
enum class ColumnKind { Unknown, Text, Memo, Integer, Double, Currency, DateTime, YesNo, LongBinary };

struct ColumnType {
    ColumnKind kind = ColumnKind::Unknown;
    int size = 0; // characters, for Text only
};

// Kind of a column as SQLite reports its declared type (for tables we created,
// the translated Jet type; for foreign SQLite files, SQLite's usual names).
ColumnType ColumnTypeFromDeclared(const QString& declaredType);

// The SQLite declared type (with collation) that stands for a Jet type name such
// as "TEXT(100)", "MEMO", "YESNO" or "LONGBINARY". Unknown names are kept as written.
QString SqliteTypeForJet(const QString& jetType, int size, bool hasSize);

// The statement in SQLite's dialect.
QString TranslateJetSql(const QString& jetSql);

// SQLite keeps index names per file; Jet keeps them per table. Index names are
// therefore stored as "<table in lower case>.<name>".
QString StoredIndexName(const QString& table, const QString& indexName);

// The name as a double-quoted SQLite identifier.
QString QuoteIdentifier(const QString& name);

// "SELECT <list> FROM <table> <rest>" over one table, as SQLite text: what
// a record set can take rows back into. Only a plain WHERE / ORDER BY may
// follow; joins, unions, grouping and DISTINCT are refused (false).
struct TSingleTableSelect {
    QString list;
    QString table; // without its quotes
    QString rest;
};
bool ParseSingleTableSelect(const QString& sql, TSingleTableSelect* out);
