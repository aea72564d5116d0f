#include "uImportRows.h"

#include <QElapsedTimer>
#include <QLocale>
#include <sqlite3.h>

#include <charconv>
#include <climits>
#include <string>
#include <vector>

namespace {

const int ShortTextLength = 100;

Exception invalidValue(const QString& text, const char* kindName, const QString& field)
{
    return Exception(QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(text, QLatin1String(kindName), field));
}

// The formats, and each also with four-digit years where it has two, and
// with a plain blank where it has the narrow one that recent locale data puts
// before AM and PM (people type the plain one).
QStringList withLongYears(const QStringList& formats)
{
    QStringList all;
    for (const QString& f : formats) {
        const QString plain = QString(f).replace(QChar(0x202F), QLatin1Char(' '));
        for (const QString& g : {f, plain}) {
            all << g;
            if (g.contains(QLatin1String("yy")) && !g.contains(QLatin1String("yyyy")))
                all << QString(g).replace(QLatin1String("yy"), QLatin1String("yyyy"));
        }
    }
    all.removeDuplicates();
    return all;
}

// The integer of a non-empty text; raises when it is none or out of range.
int parseInteger(QStringView text, const QString& field)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < INT_MIN || v > INT_MAX)
        throw invalidValue(text.toString(), "integer", field);
    return int(v);
}

QVariant readInteger(QStringView text, const QString& field)
{
    return text.isEmpty() ? QVariant() : QVariant(parseInteger(text, field));
}

// Yes/no of a non-empty text: a beginning of "False" or "True", any case.
bool parseBool(QStringView text, const QString& field)
{
    if (QLatin1String("False").startsWith(text, Qt::CaseInsensitive))
        return false;
    if (QLatin1String("True").startsWith(text, Qt::CaseInsensitive))
        return true;
    throw invalidValue(text.toString(), "boolean", field);
}

QVariant readBool(QStringView text, const QString& field)
{
    return text.isEmpty() ? QVariant() : QVariant(parseBool(text, field));
}

// A number with a point as decimal separator and no grouping, read without
// Qt's general number parser, which costs microseconds a value; text that
// is not plain ASCII digits goes to that parser all the same.
double readPlainNumber(QStringView text, bool* ok)
{
    char buffer[64];
    const qsizetype n = text.size();
    if (n == 0 || n >= qsizetype(sizeof buffer))
        return text.toDouble(ok);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return text.toDouble(ok);
        buffer[i] = char(c);
    }
    const char* begin = buffer[0] == '+' ? buffer + 1 : buffer;
    double value = 0;
    const std::from_chars_result r = std::from_chars(begin, buffer + n, value);
    *ok = r.ec == std::errc() && r.ptr == buffer + n;
    return *ok ? value : text.toDouble(ok);
}

QString cutShortText(const QString& text) { return text.size() > ShortTextLength ? text.left(ShortTextLength) : text; }

} // namespace

// --- conversions ------------------------------------------------------------------------

// The default locale by its language, script and territory: the same formats,
// read from Qt's own tables instead of being asked of the system one query at
// a time, which made reading numbers several times slower.
QLocale TValueConverter::DefaultLocale()
{
    const QLocale current;
    return QLocale(current.language(), current.script(), current.territory());
}

TValueConverter::TValueConverter() : m_locale(DefaultLocale())
{
    // Numbers in the user's format without digit grouping, both ways.
    m_locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    m_pointDecimal = m_locale.decimalPoint() == QLatin1String(".");
    const QString shortDate = m_locale.dateFormat(QLocale::ShortFormat);
    m_dateTimeFormats = withLongYears({m_locale.dateTimeFormat(QLocale::ShortFormat), m_locale.dateTimeFormat(QLocale::LongFormat),
                                       shortDate + QLatin1String(" HH:mm:ss"), shortDate + QLatin1String(" H:mm:ss"),
                                       shortDate + QLatin1String(" HH:mm"), shortDate + QLatin1String(" H:mm")});
    m_dateFormats = withLongYears({shortDate, m_locale.dateFormat(QLocale::LongFormat)});
}

QString TValueConverter::valueText(const QVariant& value) const
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return m_locale.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return m_locale.toString(value.toDateTime(), QLocale::ShortFormat);
    case QMetaType::QDate:
        return m_locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QDateTime TValueConverter::readDateTime(const QString& text) const
{
    const QString s = text.trimmed();
    for (const QString& f : m_dateTimeFormats) {
        const QDateTime dt = m_locale.toDateTime(s, f);
        if (dt.isValid())
            return dt;
    }
    for (const QString& f : m_dateFormats) {
        const QDate d = m_locale.toDate(s, f);
        if (d.isValid())
            return d.startOfDay();
    }
    return QDateTime();
}

QVariant TValueConverter::readFloat(QStringView text, const QString& field) const
{
    return text.isEmpty() ? QVariant() : QVariant(ReadFloat(text, field));
}

double TValueConverter::ReadFloat(QStringView text, const QString& field) const
{
    bool ok = false;
    // With a point as decimal separator the plain reading (no digit grouping,
    // blanks ignored) is the regional one, and much quicker.
    const double v = m_pointDecimal ? readPlainNumber(text.trimmed(), &ok) : m_locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        throw invalidValue(text.toString(), "floating point", field);
    return v;
}

QVariant TValueConverter::storeText(QStringView text, const TImportTarget& target) const
{
    switch (target.column.kind) {
    case ColumnKind::Integer:
        return readInteger(text, target.field);
    case ColumnKind::Double:
    case ColumnKind::Currency:
        return readFloat(text, target.field);
    case ColumnKind::YesNo:
        return readBool(text, target.field);
    case ColumnKind::LongBinary:
        return text.toUtf8();
    case ColumnKind::Text:
        return cutShortText(text.toString());
    default:
        return text.toString();
    }
}

QVariant TValueConverter::Copy(const QVariant& value, const ColumnType& sourceType, const TImportTarget& target) const
{
    const ColumnKind kind = target.column.kind;
    if (sourceType.kind == kind && kind != ColumnKind::Unknown)
        return kind == ColumnKind::Text ? QVariant(cutShortText(value.toString())) : value;
    const QString text = valueText(value);
    if (kind == ColumnKind::DateTime) {
        const QDateTime dt = readDateTime(text);
        if (!dt.isValid())
            throw Exception(QStringLiteral("'%1' is not a valid date and time").arg(text));
        return dt;
    }
    if (kind == ColumnKind::Currency) {
        QString amount = text;
        const qsizetype dollar = amount.indexOf(QLatin1Char('$'));
        if (dollar >= 0)
            amount.remove(dollar, 1);
        return storeText(amount.trimmed(), target);
    }
    return storeText(text, target);
}

QVariant TValueConverter::CopyText(QStringView text, const TImportTarget& target) const
{
    switch (target.column.kind) {
    case ColumnKind::Integer:
    case ColumnKind::Double:
    case ColumnKind::YesNo:
        return storeText(text, target);
    case ColumnKind::Currency:
        if (!text.contains(QLatin1Char('$')))
            return storeText(text.trimmed(), target);
        break;
    default:
        break;
    }
    return Copy(text.toString(), ColumnType{ColumnKind::Text, TImportStaging::TextValueLength}, target);
}

QVariant CopyValue(const QVariant& value, const ColumnType& sourceType, const TImportTarget& target)
{
    return TValueConverter().Copy(value, sourceType, target);
}

namespace {

// Binds value for a column of kind; an empty text or picture is stored as
// empty, not as null.
void bindValue(TDbStatement& st, int index, const QVariant& value, ColumnKind kind)
{
    if (!value.isValid()) {
        sqlite3_bind_null(st.Raw(), index);
    } else if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty()) {
        sqlite3_bind_zeroblob(st.Raw(), index, 0);
    } else if (value.typeId() == QMetaType::QString && (kind == ColumnKind::Text || kind == ColumnKind::Memo)) {
        // An empty text stays an empty text; UTF-16 goes in without a copy.
        const QString text = value.toString();
        sqlite3_bind_text16(st.Raw(), index, text.isEmpty() ? static_cast<const void*>(u"") : static_cast<const void*>(text.utf16()), int(text.size() * 2), SQLITE_TRANSIENT);
    } else {
        st.Bind(index, value, kind);
    }
}

// The UTF-8 of text in buffer, which is kept from row to row: the text goes
// to the database as it is stored there, so the engine neither converts nor
// copies it.
void toUtf8(QStringView text, std::string& buffer)
{
    buffer.clear();
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            const QByteArray all = text.toUtf8();
            buffer.assign(all.constData(), size_t(all.size()));
            return;
        }
        buffer.push_back(char(c.unicode()));
    }
}

// The amount of a Currency text whose "$" comes first after any blanks;
// false for other texts, which the general conversion reads.
bool dollarAmount(QStringView text, QStringView* amount)
{
    const qsizetype dollar = text.indexOf(QLatin1Char('$'));
    if (dollar < 0 || !text.left(dollar).trimmed().isEmpty())
        return false;
    *amount = text.mid(dollar + 1).trimmed();
    return true;
}

// Binds a text file's non-missing value where the destination is a number,
// yes/no or currency, as CopyText and bindValue would, without a QVariant.
// False where the general conversion must do it.
bool bindNumber(sqlite3_stmt* st, int parameter, QStringView text, const TImportTarget& target, const TValueConverter& converter)
{
    switch (target.column.kind) {
    case ColumnKind::Integer:
        if (!text.isEmpty())
            sqlite3_bind_int64(st, parameter, parseInteger(text, target.field));
        return true;
    case ColumnKind::YesNo:
        if (!text.isEmpty())
            sqlite3_bind_int(st, parameter, parseBool(text, target.field) ? 1 : 0);
        return true;
    case ColumnKind::Double:
        if (!text.isEmpty())
            sqlite3_bind_double(st, parameter, converter.ReadFloat(text, target.field));
        return true;
    case ColumnKind::Currency: {
        QStringView amount = text.trimmed();
        if (amount.contains(QLatin1Char('$')) && !dollarAmount(text, &amount))
            return false;
        if (!amount.isEmpty())
            sqlite3_bind_double(st, parameter, converter.ReadFloat(amount, target.field));
        return true;
    }
    default:
        return false;
    }
}

const TImportTarget& findTarget(const QVector<TImportTarget>& targets, const QString& field)
{
    for (const TImportTarget& t : targets)
        if (t.field.compare(field, Qt::CaseInsensitive) == 0)
            return t;
    throw Exception(QStringLiteral("The collection has no field named %1.").arg(field));
}

// One staged column that has a destination.
struct TMapping {
    int column;
    int parameter; // 1-based parameter of the INSERT
    const TImportTarget* target;
    bool plainText; // a text file's value into a text column: stored as it is
};

// Opens a batch transaction unless one is open, commits it when it is full or
// old enough, and always at the end.
class TBatch {
public:
    explicit TBatch(TDbConnection& conn) : m_conn(conn) {}
    ~TBatch()
    {
        // Reached by an exception only: what was inserted is kept, since every
        // stored row stays stored. A failing commit here cannot be reported.
        try {
            Commit();
        } catch (const Exception&) {
        }
    }
    void Begin()
    {
        if (m_open)
            return;
        m_conn.BeginTrans();
        m_open = true;
        m_rows = 0;
        m_age.start();
    }
    void RowInserted() { ++m_rows; }
    // The rows inserted since the batch began are lost when the engine rolled
    // the transaction back by itself (a full disk, a lost file).
    bool RolledBack() const { return m_open && !m_conn.InTransaction(); }
    int Rows() const { return m_rows; }
    bool Full() const { return m_rows >= TImportRows::BatchRows || m_age.elapsed() >= TImportRows::BatchMilliseconds; }
    void Commit()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_conn.InTransaction())
            m_conn.CommitTrans();
    }

private:
    TDbConnection& m_conn;
    bool m_open = false;
    int m_rows = 0;
    QElapsedTimer m_age;
};

// A page cache large enough for a whole batch while the import runs: with
// the engine's default one a batch spills pages of the random rec_id index to
// the file before its commit, writing and syncing them more than once. The
// size the connection had is set again at the end.
class TBatchCache {
public:
    static constexpr int KiB = 32 * 1024;
    explicit TBatchCache(TDbConnection& conn) : m_db(conn.Handle())
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA cache_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            m_previous = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_exec(m_db, QByteArray("PRAGMA cache_size = -" + QByteArray::number(KiB)).constData(), nullptr, nullptr, nullptr);
    }
    ~TBatchCache() { sqlite3_exec(m_db, QByteArray("PRAGMA cache_size = " + QByteArray::number(m_previous)).constData(), nullptr, nullptr, nullptr); }
    TBatchCache(const TBatchCache&) = delete;
    TBatchCache& operator=(const TBatchCache&) = delete;

private:
    sqlite3* m_db;
    int m_previous = -2000;
};

QVector<TMapping> mappingsFor(const QVector<TImportTarget>& targets, const TImportStaging& staging, const QStringList& destinations,
                              QStringList& columnNames)
{
    QVector<TMapping> mappings;
    for (int c = 0; c < staging.ColumnCount(); ++c) {
        const QString destination = destinations.value(c);
        if (destination.isEmpty())
            continue;
        const TImportTarget& target = findTarget(targets, destination);
        qsizetype index = columnNames.indexOf(target.field);
        if (index < 0) {
            columnNames << target.field;
            index = columnNames.size() - 1;
        }
        // Text staged from a file holds at most TextValueLength characters,
        // which a short text column takes unchanged.
        const bool plainText = !staging.FromQuery() && (target.column.kind == ColumnKind::Memo
                                                        || (target.column.kind == ColumnKind::Text && TImportStaging::TextValueLength <= ShortTextLength));
        mappings.push_back({c, int(index) + 2, &target, plainText}); // parameter 1 is rec_id
    }
    return mappings;
}

// A clash of the random rec_id with a stored record is no fault of the row:
// among 100,000 new records a few clashes are to be expected. The row is
// stored with another id; a row still refused after that many draws fails.
constexpr int IdDraws = 8;

bool isIdClash(TDbConnection& conn)
{
    return sqlite3_errcode(conn.Handle()) == SQLITE_CONSTRAINT && QString::fromUtf8(sqlite3_errmsg(conn.Handle())).endsWith(QLatin1String(".rec_id"));
}

void insertWithFreshId(TDbConnection& conn, TDbStatement& insert, const std::function<int()>& newId)
{
    for (int draw = 1;; ++draw) {
        sqlite3_bind_int64(insert.Raw(), 1, newId());
        try {
            insert.Step();
            sqlite3_reset(insert.Raw());
            return;
        } catch (const Exception&) {
            const bool retry = draw < IdDraws && isIdClash(conn);
            sqlite3_reset(insert.Raw());
            if (!retry)
                throw;
        }
    }
}

QString insertStatement(const QString& moduleId, const QStringList& columnNames)
{
    QStringList names{QStringLiteral("rec_id")};
    for (const QString& c : columnNames)
        names << QuoteIdentifier(c);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (?%3)")
        .arg(QuoteIdentifier(QStringLiteral("personal_") + moduleId), names.join(QLatin1String(", ")),
             QString(QStringLiteral(", ?")).repeated(columnNames.size()));
}

} // namespace

QVector<TImportTarget> LoadTargets(TDbConnection& conn, const QString& moduleId)
{
    const QVector<TDbColumn> columns = conn.Columns(QStringLiteral("personal_") + moduleId);
    QVector<TImportTarget> targets;
    TDbStatement st(conn, QStringLiteral("SELECT s_field, s_type FROM [schema] WHERE s_module = ? ORDER BY s_ctl_pos"));
    st.Bind(1, moduleId, ColumnKind::Text);
    while (st.Step()) {
        TImportTarget t;
        t.field = st.ColumnValue(0, ColumnKind::Text).toString();
        t.fieldType = st.ColumnValue(1, ColumnKind::Text).toString();
        for (const TDbColumn& c : columns)
            if (c.name.compare(t.field, Qt::CaseInsensitive) == 0)
                t.column = c.type;
        targets.push_back(t);
    }
    return targets;
}

QStringList TargetNames(const QVector<TImportTarget>& targets)
{
    QStringList names;
    for (const TImportTarget& t : targets)
        names << t.field;
    return names;
}

int MappedCount(const QStringList& destinations)
{
    int n = 0;
    for (const QString& d : destinations)
        n += d.isEmpty() ? 0 : 1;
    return n;
}

TImportResult ImportRows(TDbConnection& conn, const QString& moduleId, const QVector<TImportTarget>& targets,
                         const TImportStaging& staging, const QStringList& destinations,
                         const std::function<int()>& newId, const TImportCallbacks& callbacks)
{
    if (MappedCount(destinations) == 0)
        throw Exception(QStringLiteral("Please select at least on field to import."));
    QStringList columnNames;
    const QVector<TMapping> mappings = mappingsFor(targets, staging, destinations, columnNames);
    TDbStatement insert(conn, insertStatement(moduleId, columnNames));

    const TValueConverter converter;
    std::vector<std::string> utf8(size_t(mappings.size())); // each mapping's text, bound without a copy
    TImportResult result;
    const TBatchCache cache(conn);
    TBatch batch(conn);
    const int total = staging.RowCount();
    for (int r = 0; r < total; ++r) {
        if (callbacks.progress && r % TImportRows::ProgressEvery == 0 && !callbacks.progress(r, total)) {
            result.cancelled = true;
            break;
        }
        batch.Begin();
        try {
            sqlite3_clear_bindings(insert.Raw());
            for (size_t i = 0; i < size_t(mappings.size()); ++i) {
                const TMapping& m = mappings[qsizetype(i)];
                QStringView text;
                if (m.plainText) { // the common case, without a copy of the text
                    if (staging.TextValue(r, m.column, &text)) {
                        toUtf8(text, utf8[i]);
                        sqlite3_bind_text(insert.Raw(), m.parameter, utf8[i].c_str(), int(utf8[i].size()), SQLITE_STATIC);
                    }
                    continue;
                }
                if (!staging.FromQuery()) { // numbers and the like read straight from the staged text
                    if (staging.TextValue(r, m.column, &text) && !bindNumber(insert.Raw(), m.parameter, text, *m.target, converter))
                        bindValue(insert, m.parameter, converter.CopyText(text, *m.target), m.target->column.kind);
                    continue;
                }
                const QVariant value = staging.Value(r, m.column);
                if (value.isValid()) // a later column naming the same field wins
                    bindValue(insert, m.parameter, converter.Copy(value, staging.Columns()[m.column].type, *m.target), m.target->column.kind);
            }
            insertWithFreshId(conn, insert, newId);
            batch.RowInserted();
            ++result.imported;
        } catch (const Exception& e) {
            sqlite3_reset(insert.Raw());
            if (batch.RolledBack())
                throw Exception(QStringLiteral("%1\n%2 records imported before the failure; the last %3 were not stored.")
                                    .arg(e.message())
                                    .arg(result.imported - batch.Rows())
                                    .arg(batch.Rows()));
            ++result.skipped;
            if (callbacks.skipped)
                callbacks.skipped(r + 1, e.message());
        }
        if (batch.Full())
            batch.Commit();
    }
    batch.Commit();
    return result;
}
