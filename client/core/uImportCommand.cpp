/*
 * Parses the arguments that follow --import into TImportArguments, and runs the import inside
 * RunClaimedJob, which supplies the TDataMod. A bad command line raises TUsageError, and both
 * catch sites turn it into the message, the usage text and exit code 2. Inside the job, importInto
 * opens the database and resolves the type's stored id. It makes sure the record table exists,
 * then stages the file as a database query or as text. It then takes the automatic destinations,
 * lets each --map override one, and passes the rows to ImportRows.
 */
#include "uImportCommand.h"
#include "uJobClaim.h"

#include "fData.h"
#include "uImportRows.h"
#include "uImportSource.h"
#include "uImportStaging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const char* const Usage =
    "Usage: tovra [--data-dir DIR] --import TYPE FILE [--first-row-names] [--table NAME | --query \"SELECT ...\"] "
    "[--map SOURCE=FIELD ...]";

struct TImportArguments {
    QString type;
    QString file;
    bool firstRowNames = false;
    QString table;
    QString query;
    QList<QPair<QString, QString>> maps; // source column -> field
};

// Raised for a bad command line (exit code 2).
struct TUsageError {
    QString message;
};

bool isOption(const QString& a) { return a.startsWith(QLatin1String("--")); }

// Moves i onto the value, so the caller's loop goes on after it. A following option counts as a
// missing value, so "--table --map" raises.
QString valueAfter(const QStringList& args, int& i)
{
    if (i + 1 >= args.size() || isOption(args[i + 1]))
        throw TUsageError{QStringLiteral("%1 needs a value.").arg(args[i])};
    return args[++i];
}

void addMap(TImportArguments& parsed, const QString& pair)
{
    // With the last '=', "a=b=c" maps source "a=b" to field "c". A leading or missing '=' is
    // rejected, and "col=" gives an empty field, which clears that column's destination.
    const qsizetype eq = pair.lastIndexOf(QLatin1Char('='));
    if (eq <= 0)
        throw TUsageError{QStringLiteral("--map takes SOURCE=FIELD, not '%1'.").arg(pair)};
    parsed.maps << qMakePair(pair.left(eq), pair.mid(eq + 1));
}

TImportArguments parseArguments(const QStringList& args)
{
    TImportArguments parsed;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--first-row-names")) {
            parsed.firstRowNames = true;
        } else if (a == QLatin1String("--table")) {
            parsed.table = valueAfter(args, i);
        } else if (a == QLatin1String("--query")) {
            parsed.query = valueAfter(args, i);
        } else if (a == QLatin1String("--map")) {
            addMap(parsed, valueAfter(args, i));
            // One --map takes every following argument that is not an option and holds an '='. So
            // "--map a=x b=y" maps both, stopping at the first option or plain word.
            while (i + 1 < args.size() && !isOption(args[i + 1]) && args[i + 1].contains(QLatin1Char('=')))
                addMap(parsed, args[++i]);
        } else if (isOption(a)) {
            throw TUsageError{QStringLiteral("Unknown option %1.").arg(a)};
        } else {
            positional << a;
        }
    }
    // Any --import or --data-dir left in args would already have raised as an unknown option. So
    // the two positionals are exactly TYPE and FILE, in that order.
    if (positional.size() != 2)
        throw TUsageError{QStringLiteral("--import needs a collection type and a file.")};
    if (!parsed.table.isEmpty() && !parsed.query.isEmpty())
        throw TUsageError{QStringLiteral("--table and --query exclude each other.")};
    parsed.type = positional[0];
    // The relative path is resolved against the current directory here, before the claimed job
    // runs.
    parsed.file = QDir::current().absoluteFilePath(positional[1]);
    return parsed;
}

bool isDatabaseFile(const QString& file)
{
    const QString extension = QFileInfo(file).suffix().toLower();
    // The file counts as a database when its content says so, or else by an mdb or accdb
    // extension.
    return DatabaseFileKind(file) != TDatabaseFileKind::NotDatabase || extension == QLatin1String("mdb")
           || extension == QLatin1String("accdb");
}

// The collection type's id as stored, found ignoring case.
QString storedTypeId(TDbConnection& conn, const QString& type)
{
    // The match ignores case, and the stored spelling is returned, so later table and target
    // lookups use the id as it is stored.
    TDbStatement st(conn, QStringLiteral("SELECT m_id FROM [module] WHERE m_id = ? COLLATE NOCASE"));
    st.Bind(1, type, ColumnKind::Text);
    if (!st.Step())
        throw Exception(QStringLiteral("The collection type %1 does not exist.").arg(type));
    return st.ColumnValue(0, ColumnKind::Text).toString();
}

void stage(const TImportArguments& args, TImportStaging& staging)
{
    if (isDatabaseFile(args.file)) {
        if (args.table.isEmpty() && args.query.isEmpty())
            throw TUsageError{QStringLiteral("A database file needs --table NAME or --query \"SELECT ...\".")};
        if (args.firstRowNames)
            throw TUsageError{QStringLiteral("--first-row-names is for text files.")};
        TImportDatabase source;
        // Checks that depend on the file kind run here, inside the job, so their TUsageError is
        // caught by the lambda in RunImportCommand.
        source.Connect(JetConnectionText(args.file));
        // A table is always read whole, whatever its name begins with.
        const std::unique_ptr<TImportQuery> query =
            source.OpenQuery(args.table.isEmpty() ? args.query : QStringLiteral("SELECT * FROM [%1]").arg(args.table));
        staging.LoadFromQuery(*query);
        return;
    }
    if (!args.table.isEmpty() || !args.query.isEmpty())
        throw TUsageError{QStringLiteral("--table and --query are for database files.")};
    staging.LoadFromFile(args.file);
    if (args.firstRowNames)
        staging.ApplyFirstRowNames();
}

QStringList destinationsFor(const TImportArguments& args, const TImportStaging& staging, const QStringList& targets)
{
    QStringList destinations = AutoDestinations(staging.Columns(), targets, {});
    for (const auto& map : args.maps) {
        int column = -1;
        // There is no break, so when two staged columns differ only in case, the last one is
        // mapped.
        for (int c = 0; c < staging.ColumnCount(); ++c)
            if (staging.Columns()[c].name.compare(map.first, Qt::CaseInsensitive) == 0)
                column = c;
        if (column < 0)
            throw Exception(QStringLiteral("--map: the source has no column named %1.").arg(map.first));
        QString field = map.second;
        if (!field.isEmpty()) {
            // The escaped, anchored pattern makes this an exact match that ignores case. The field
            // is then replaced by the target's own spelling, which ImportRows looks up.
            const qsizetype t = targets.indexOf(QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(field)),
                                                                   QRegularExpression::CaseInsensitiveOption));
            if (t < 0)
                throw Exception(QStringLiteral("--map: the collection type has no field named %1.").arg(field));
            field = targets[t];
        }
        destinations[column] = field;
    }
    return destinations;
}

int importInto(TDataMod& dataMod, const TImportArguments& args, QTextStream& out, QTextStream& errors)
{
    dataMod.OpenDatabase();
    const QString type = storedTypeId(dataMod.Conn, args.type);
    {
        // One commit for the table and its columns instead of one for each,
        // and never a table half made.
        TDbTransaction made(dataMod.Conn);
        // EnsureRecordTable runs before staging, so the table exists even when staging later
        // fails.
        dataMod.EnsureRecordTable(type);
        made.Commit();
    }
    TImportStaging staging;
    stage(args, staging);
    const QVector<TImportTarget> targets = LoadTargets(dataMod.Conn, type);
    const QStringList destinations = destinationsFor(args, staging, TargetNames(targets));
    TImportCallbacks callbacks;
    // Row numbers come from ImportRows, which counts from 1 among the staged rows.
    callbacks.skipped = [&errors](int row, const QString& message) { errors << QStringLiteral("Row %1: %2").arg(row).arg(message) << Qt::endl; };
    const TImportResult result = ImportRows(dataMod.Conn, type, targets, staging, destinations, [&dataMod] { return dataMod.NewRecordId(); }, callbacks);
    out << QStringLiteral("%1 records imported, %2 records skipped").arg(result.imported).arg(result.skipped) << Qt::endl;
    // Returns 0 whenever ImportRows returns, even when every row was skipped.
    return 0;
}

} // namespace

int RunImportCommand(const QStringList& arguments, const QString& dataDir, QTextStream& out, QTextStream& errors)
{
    TImportArguments args;
    try {
        args = parseArguments(arguments);
    } catch (const TUsageError& e) {
        errors << e.message << Qt::endl << Usage << Qt::endl;
        return 2;
    }
    // Exceptions other than TUsageError pass out of the lambda to RunClaimedJob.
    return RunClaimedJob(dataDir, errors, [&](TDataMod& dataMod) {
        try {
            return importInto(dataMod, args, out, errors);
        } catch (const TUsageError& e) {
            errors << e.message << Qt::endl << Usage << Qt::endl;
            return 2;
        }
    });
}
