/*
 * Translates Jet-style SQL statements to SQLite SQL by tokenizing the text, rewriting tokens in
 * place and joining their output text. tokenize keeps each token's output text apart from its raw
 * value: bracketed and backquoted names become double-quoted identifiers, and double-quoted text
 * becomes single-quoted strings. rewriteWords runs on every statement; then the leading solid
 * words pick one statement-specific rewrite. Rewrites blank tokens instead of removing them, so
 * indices found earlier stay valid. The file also maps Jet and declared column types, builds
 * stored index names and recognises single-table SELECTs.
 */
#include "uJetSql.h"

#include <QRegularExpression>
#include <QVector>

namespace {

enum class Tok { Space, Word, Ident, String, Number, Punct };

struct Token {
    Tok type;
    QString text; // as written to the output
    QString raw;  // the name of an identifier, the value of a string, the word itself

    // Only Word tokens match, compared case-insensitively on raw, so a quoted name spelt CREATE is
    // never a keyword.
    bool isWord(const char* w) const { return type == Tok::Word && raw.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
    bool isPunct(QChar c) const { return type == Tok::Punct && text.size() == 1 && text[0] == c; }
};

// A word starts with a letter or underscore and goes on with letters, digits, underscores or $.
bool isWordStart(QChar c) { return c.isLetter() || c == '_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

// Doubles each single quote and wraps the value in single quotes: it's becomes 'it''s'.
QString singleQuoted(const QString& value)
{
    QString s = value;
    s.replace('\'', QLatin1String("''"));
    return '\'' + s + '\'';
}

// Reads a quoted run starting at i (the opening quote); a doubled closing quote
// stands for one quote character. Returns the content; i ends after the run.
QString readQuoted(const QString& sql, int& i, QChar close)
{
    QString value;
    ++i;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c == close) {
            // Brackets have no doubling: in [a]]b] the name ends at the first ], and the next ]
            // becomes a Punct token. For backquotes and both kinds of quotes, a doubled close
            // stands for one character.
            if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                value += c;
                i += 2;
                continue;
            }
            ++i;
            return value;
        }
        value += c;
        ++i;
    }
    return value; // unterminated: SQLite will complain about what follows
}

// Each input character is consumed once, by exactly one token. The order of tests matters: --
// starts a comment, kept as Space up to but not including the newline, before a lone - falls
// through to Punct.
QVector<Token> tokenize(const QString& sql)
{
    QVector<Token> tokens;
    int i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < sql.size() && sql[i].isSpace())
                ++i;
            tokens.push_back({Tok::Space, sql.mid(start, i - start), {}});
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
            tokens.push_back({Tok::Space, sql.mid(start, i - start), {}});
        } else if (c == '[') {
            const QString name = readQuoted(sql, i, ']');
            // The name is requoted in double quotes, so [Order Details] becomes "Order Details".
            tokens.push_back({Tok::Ident, QuoteIdentifier(name), name});
        } else if (c == '`') {
            const QString name = readQuoted(sql, i, '`');
            tokens.push_back({Tok::Ident, QuoteIdentifier(name), name});
        } else if (c == '"') {
            // Jet reads double-quoted text as a text value, never as a name.
            const QString value = readQuoted(sql, i, '"');
            tokens.push_back({Tok::String, singleQuoted(value), value});
        } else if (c == '\'') {
            const QString value = readQuoted(sql, i, '\'');
            tokens.push_back({Tok::String, singleQuoted(value), value});
        } else if (isWordStart(c)) {
            while (i < sql.size() && isWordChar(sql[i]))
                ++i;
            const QString w = sql.mid(start, i - start);
            tokens.push_back({Tok::Word, w, w});
        } else if (c.isDigit()) {
            // A number runs over letters, digits and dots, so 1.5E3 stays one token; a sign before
            // it is a separate Punct.
            while (i < sql.size() && (sql[i].isLetterOrNumber() || sql[i] == '.'))
                ++i;
            const QString n = sql.mid(start, i - start);
            tokens.push_back({Tok::Number, n, n});
        } else {
            ++i;
            // Anything else is a single-character Punct, so <> becomes two tokens.
            tokens.push_back({Tok::Punct, QString(c), QString(c)});
        }
    }
    return tokens;
}

// Index of the next token after `from` that is not white space, or size().
int nextSolid(const QVector<Token>& t, int from)
{
    while (from < t.size() && t[from].type == Tok::Space)
        ++from;
    return from;
}

// The n-th solid token (0-based) from the start, or -1.
int solidAt(const QVector<Token>& t, int n)
{
    // Counting starts at the first solid token and skips comments and blanks. For "  DROP INDEX
    // i", n 0 gives DROP's index and n 2 gives i's.
    int i = nextSolid(t, 0);
    while (i < t.size() && n > 0) {
        i = nextSolid(t, i + 1);
        --n;
    }
    return i < t.size() ? i : -1;
}

bool solidIsWord(const QVector<Token>& t, int n, const char* w)
{
    const int i = solidAt(t, n);
    return i >= 0 && t[i].isWord(w);
}

// Ident and String tokens give their unquoted value and others their text, so [T], "T" and T name
// the same table.
QString nameOf(const Token& t) { return t.type == Tok::Ident || t.type == Tok::String ? t.raw : t.text; }

// The token becomes an empty Space token: it writes nothing, solid searches skip it, and the other
// indices stay unchanged.
void blank(QVector<Token>& t, int i) { t[i] = {Tok::Space, QString(), QString()}; }

// Rewrites the column definition whose name token is at i: the following type
// word (with an optional size in parentheses) becomes its SQLite type.
void rewriteColumnType(QVector<Token>& t, int nameIdx)
{
    // Only a Word type is rewritten; a missing or quoted type leaves the definition alone. A size
    // counts only as ( number ): TEXT(50) takes size 50, while DECIMAL(10,2) gets no size and
    // keeps its parentheses.
    const int typeIdx = nextSolid(t, nameIdx + 1);
    if (typeIdx >= t.size() || t[typeIdx].type != Tok::Word)
        return;
    int end = typeIdx;
    int size = 0;
    bool hasSize = false;
    const int open = nextSolid(t, typeIdx + 1);
    if (open < t.size() && t[open].isPunct('(')) {
        const int num = nextSolid(t, open + 1);
        const int close = nextSolid(t, num + 1);
        if (num < t.size() && t[num].type == Tok::Number && close < t.size() && t[close].isPunct(')')) {
            size = t[num].text.toInt();
            hasSize = true;
            end = close;
        }
    }
    // Tokens after the type, up to the closing parenthesis, are blanked, and the type token
    // carries the whole SQLite type, so Name TEXT (50) becomes Name TEXT(50) COLLATE NOCASE.
    const QString sqliteType = SqliteTypeForJet(t[typeIdx].raw, size, hasSize);
    for (int k = typeIdx + 1; k <= end; ++k)
        blank(t, k);
    t[typeIdx] = {Tok::Word, sqliteType, sqliteType};
}

void rewriteCreateTable(QVector<Token>& t)
{
    // Works at depth 1 inside the first parenthesis. A definition starts after that parenthesis or
    // a depth-1 comma, and its first solid token is taken as the column name unless it opens a
    // table constraint. In (ID COUNTER, Nm TEXT(20), PRIMARY KEY (ID)), ID and Nm are retyped and
    // the key clause is left alone.
    int i = 0;
    while (i < t.size() && !t[i].isPunct('('))
        ++i;
    int depth = 0;
    bool atDefStart = true;
    for (; i < t.size(); ++i) {
        if (t[i].isPunct('(')) {
            ++depth;
            if (depth == 1)
                atDefStart = true;
            continue;
        }
        if (t[i].isPunct(')')) {
            --depth;
            continue;
        }
        if (depth == 1 && t[i].isPunct(',')) {
            atDefStart = true;
            continue;
        }
        if (depth == 1 && atDefStart && t[i].type != Tok::Space) {
            atDefStart = false;
            if (t[i].isWord("CONSTRAINT") || t[i].isWord("PRIMARY") || t[i].isWord("UNIQUE") || t[i].isWord("FOREIGN"))
                continue;
            rewriteColumnType(t, i);
        }
    }
}

void rewriteAlterAdd(QVector<Token>& t)
{
    // ALTER TABLE name ADD [COLUMN] col type ...
    int n = 3;
    // Solid tokens 0..2 are ALTER TABLE name, so ADD must be the fourth; any other ALTER form is
    // left unchanged. COLUMN is optional, and the next solid token is the column name.
    if (!solidIsWord(t, n, "ADD"))
        return;
    ++n;
    if (solidIsWord(t, n, "COLUMN"))
        ++n;
    const int nameIdx = solidAt(t, n);
    if (nameIdx >= 0)
        rewriteColumnType(t, nameIdx);
}

// CREATE [UNIQUE] INDEX name ON table (cols) [WITH PRIMARY | DISALLOW NULL | IGNORE NULL]
void rewriteCreateIndex(QVector<Token>& t)
{
    // Positions shift by one when UNIQUE follows CREATE. The name is replaced by StoredIndexName,
    // so CREATE INDEX ix ON Orders (Id) names the index "orders.ix".
    const bool unique = solidIsWord(t, 1, "UNIQUE");
    const int nameIdx = solidAt(t, unique ? 3 : 2);
    const int onIdx = solidAt(t, unique ? 4 : 3);
    const int tableIdx = solidAt(t, unique ? 5 : 4);
    if (nameIdx < 0 || onIdx < 0 || tableIdx < 0 || !t[onIdx].isWord("ON"))
        return;
    const QString stored = StoredIndexName(nameOf(t[tableIdx]), nameOf(t[nameIdx]));
    t[nameIdx] = {Tok::Ident, QuoteIdentifier(stored), stored};
    bool makeUnique = false;
    // Everything from the first WITH after the table to the end is blanked, since SQLite's CREATE
    // INDEX takes none of those options. A PRIMARY among them makes the index unique instead.
    for (int i = tableIdx; i < t.size(); ++i) {
        if (!t[i].isWord("WITH"))
            continue;
        for (int k = i; k < t.size(); ++k) {
            if (t[k].isWord("PRIMARY"))
                makeUnique = true;
            blank(t, k);
        }
        break;
    }
    if (makeUnique && !unique) {
        const int createIdx = solidAt(t, 0);
        // UNIQUE is appended to CREATE's text rather than inserted as a token, keeping indices
        // valid; CREATE INDEX ... WITH PRIMARY comes out as CREATE UNIQUE INDEX ....
        t[createIdx].text += QLatin1String(" UNIQUE");
    }
}

// DROP INDEX name ON table
void rewriteDropIndex(QVector<Token>& t)
{
    // SQLite's DROP INDEX names no table. ON, the table and the space between them are blanked,
    // and so is later white space, so DROP INDEX ix ON Orders keeps DROP INDEX "orders.ix" and a
    // space.
    const int nameIdx = solidAt(t, 2);
    const int onIdx = solidAt(t, 3);
    const int tableIdx = solidAt(t, 4);
    if (nameIdx < 0 || onIdx < 0 || tableIdx < 0 || !t[onIdx].isWord("ON"))
        return;
    const QString stored = StoredIndexName(nameOf(t[tableIdx]), nameOf(t[nameIdx]));
    t[nameIdx] = {Tok::Ident, QuoteIdentifier(stored), stored};
    for (int k = onIdx; k < t.size(); ++k)
        if (k <= tableIdx || t[k].type == Tok::Space)
            blank(t, k);
}

void rewriteWords(QVector<Token>& t)
{
    // Only bare words change; names and strings are untouched. Yes/True and No/False write 1 and
    // 0, but raw keeps the word, so later keyword checks still see it. WITH COMP or WITH
    // COMPRESSION is dropped, leaving the space between them.
    for (int i = 0; i < t.size(); ++i) {
        Token& tok = t[i];
        if (tok.type != Tok::Word)
            continue;
        if (tok.isWord("Yes") || tok.isWord("True"))
            tok.text = QStringLiteral("1");
        else if (tok.isWord("No") || tok.isWord("False"))
            tok.text = QStringLiteral("0");
        else if (tok.isWord("WITH")) {
            const int next = nextSolid(t, i + 1);
            if (next < t.size() && (t[next].isWord("COMP") || t[next].isWord("COMPRESSION"))) {
                blank(t, i);
                blank(t, next);
            }
        }
    }
}

void rewriteDeleteStar(QVector<Token>& t)
{
    // A star right after DELETE is blanked, since SQLite's DELETE takes no column list: DELETE *
    // FROM t becomes DELETE  FROM t.
    const int star = solidAt(t, 1);
    if (star >= 0 && t[star].isPunct('*'))
        blank(t, star);
}

} // namespace

// Doubles embedded double quotes and wraps the name, so a"b becomes "a""b"; every bracketed or
// backquoted name passes through here.
QString QuoteIdentifier(const QString& name)
{
    QString s = name;
    s.replace('"', QLatin1String("\"\""));
    return '"' + s + '"';
}

// Lower-cases only the table, so the name is the same however the table was spelt while the index
// keeps its own spelling: (Orders, IxDate) gives orders.IxDate.
QString StoredIndexName(const QString& table, const QString& indexName)
{
    return table.toLower() + '.' + indexName;
}

QString SqliteTypeForJet(const QString& jetType, int size, bool hasSize)
{
    // Matches the type case-insensitively. Text types keep their size, 255 when none or zero is
    // given, and compare with NOCASE. Unknown types pass through as spelt, with any size
    // reattached: (varchar, 40, true) gives TEXT(40) COLLATE NOCASE, (Widget, 3, true) gives
    // Widget(3).
    const QString t = jetType.toUpper();
    if (t == "TEXT" || t == "VARCHAR" || t == "CHAR" || t == "CHARACTER" || t == "STRING" || t == "NVARCHAR" || t == "NCHAR")
        return QStringLiteral("TEXT(%1) COLLATE NOCASE").arg(hasSize && size > 0 ? size : 255);
    // The MEMO word stays in the declared type, so ColumnTypeFromDeclared, which tests MEMO before
    // TEXT, reads the column back as Memo.
    if (t == "MEMO" || t == "LONGTEXT" || t == "LONGCHAR" || t == "NOTE" || t == "NTEXT")
        return QStringLiteral("MEMO TEXT COLLATE NOCASE");
    if (t == "INTEGER" || t == "INT" || t == "LONG" || t == "INTEGER4" || t == "COUNTER" || t == "AUTOINCREMENT")
        return QStringLiteral("INTEGER");
    if (t == "SMALLINT" || t == "SHORT" || t == "INTEGER2" || t == "BYTE" || t == "TINYINT" || t == "INTEGER1")
        return QStringLiteral("SMALLINT");
    if (t == "DOUBLE" || t == "FLOAT" || t == "FLOAT8" || t == "NUMBER" || t == "IEEEDOUBLE")
        return QStringLiteral("DOUBLE");
    if (t == "REAL" || t == "SINGLE" || t == "FLOAT4" || t == "IEEESINGLE")
        return QStringLiteral("REAL");
    // CURRENCY, YESNO and LONGBINARY stay as type names; SQLite accepts any type name, and
    // ColumnTypeFromDeclared maps each back to its kind.
    if (t == "CURRENCY" || t == "MONEY")
        return QStringLiteral("CURRENCY");
    if (t == "DATETIME" || t == "DATE" || t == "TIME" || t == "TIMESTAMP")
        return QStringLiteral("DATETIME");
    if (t == "YESNO" || t == "BIT" || t == "LOGICAL" || t == "LOGICAL1" || t == "BOOLEAN")
        return QStringLiteral("YESNO");
    if (t == "LONGBINARY" || t == "OLEOBJECT" || t == "GENERAL" || t == "IMAGE" || t == "BINARY" || t == "VARBINARY")
        return QStringLiteral("LONGBINARY");
    if (t == "GUID" || t == "UNIQUEIDENTIFIER")
        return QStringLiteral("TEXT(38) COLLATE NOCASE");
    return hasSize ? QStringLiteral("%1(%2)").arg(jetType).arg(size) : jetType;
}

ColumnType ColumnTypeFromDeclared(const QString& declaredType)
{
    // The upper-cased type is tested in a fixed order, and earlier tests win: MEMO first, then the
    // text names, and INT only after DATE and TIME. A text type needs a positive size in
    // parentheses to be Text, else it is Memo. TEXT(50) COLLATE NOCASE gives Text 50, varchar
    // gives Memo, and BIGINT gives Integer.
    const QString t = declaredType.trimmed().toUpper();
    auto sizeIn = [&t]() {
        const int open = t.indexOf('(');
        const int close = t.indexOf(')', open + 1);
        // Gives 0 with no parentheses or a non-numeric content; 10,2 does not parse, so CHAR(10,2)
        // is Memo.
        return open >= 0 && close > open ? t.mid(open + 1, close - open - 1).trimmed().toInt() : 0;
    };
    if (t.isEmpty())
        return {ColumnKind::Unknown, 0};
    if (t.contains("MEMO") || t.contains("LONGTEXT") || t.contains("CLOB"))
        return {ColumnKind::Memo, 0};
    if (t.contains("CHAR") || t.contains("TEXT") || t.startsWith("STRING")) {
        const int size = sizeIn();
        return size > 0 ? ColumnType{ColumnKind::Text, size} : ColumnType{ColumnKind::Memo, 0};
    }
    if (t.startsWith("YESNO") || t.startsWith("BOOL") || t.startsWith("BIT") || t.startsWith("LOGICAL"))
        return {ColumnKind::YesNo, 0};
    if (t.startsWith("CURRENCY") || t.startsWith("MONEY") || t.startsWith("DECIMAL") || t.startsWith("NUMERIC"))
        return {ColumnKind::Currency, 0};
    if (t.startsWith("DATE") || t.startsWith("TIME"))
        return {ColumnKind::DateTime, 0};
    if (t.contains("INT"))
        return {ColumnKind::Integer, 0};
    if (t.contains("REAL") || t.contains("DOUB") || t.contains("FLOA"))
        return {ColumnKind::Double, 0};
    if (t.contains("BLOB") || t.contains("BINARY") || t.contains("IMAGE") || t.contains("OLE"))
        return {ColumnKind::LongBinary, 0};
    return {ColumnKind::Unknown, 0};
}

QString TranslateJetSql(const QString& jetSql)
{
    // Only the first matching branch runs; other statements get just the word rewrites and
    // tokenize's quoting. The output joins the tokens' text in order, so white space and comments
    // survive unless blanked.
    QVector<Token> t = tokenize(jetSql);
    rewriteWords(t);
    if (solidIsWord(t, 0, "CREATE") && solidIsWord(t, 1, "TABLE"))
        rewriteCreateTable(t);
    else if (solidIsWord(t, 0, "ALTER") && solidIsWord(t, 1, "TABLE"))
        rewriteAlterAdd(t);
    else if (solidIsWord(t, 0, "CREATE") && (solidIsWord(t, 1, "INDEX") || (solidIsWord(t, 1, "UNIQUE") && solidIsWord(t, 2, "INDEX"))))
        rewriteCreateIndex(t);
    else if (solidIsWord(t, 0, "DROP") && solidIsWord(t, 1, "INDEX"))
        rewriteDropIndex(t);
    else if (solidIsWord(t, 0, "DELETE"))
        rewriteDeleteStar(t);

    QString out;
    out.reserve(jetSql.size() + 16);
    for (const Token& tok : t)
        out += tok.text;
    return out;
}

bool ParseSingleTableSelect(const QString& sql, TSingleTableSelect* out)
{
    // Matches SELECT, a lazy column list, FROM, then one table written as a double-quoted name or
    // plain identifier, then optional text after white space. Because the list is lazy, the first
    // FROM splits it: in SELECT a FROM t WHERE x IN (SELECT b FROM u), the table is t.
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
    // Strips the quotes and turns doubled quotes into single ones: "My ""T""" gives My "T".
    if (table.startsWith('"'))
        table = table.mid(1, table.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    *out = {list, table, rest};
    return true;
}
