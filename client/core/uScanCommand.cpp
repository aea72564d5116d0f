/*
 * Runs the command-line scan from parsed arguments to stored records. parseArguments turns the
 * argument list into TScanArguments and raises on bad usage, which RunScanCommand turns into
 * status 2 before the database is claimed. scanAll loads the catalogue settings and applies
 * --source to them. It reads every code before opening the database, then builds one TScanTarget
 * for the type and one web search for its module, and adds the codes one by one while counting
 * failures. TScanTarget keeps a recordset over the type's record table; its new-record hook gives
 * each record a fresh rec_id and the schema defaults, and its BeforePost hook applies the store
 * rules.
 */
#include "uScanCommand.h"
#include "uJobClaim.h"

#include "fData.h"
#include "uAdoHelper.h"
#include "uCatalogueFill.h"
#include "uRecordModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("TScanCommand", text); }

struct TScanArguments {
    QString type;
    QString file; // empty or "-": standard input
    bool sourceGiven = false;
    TCatalogueSource source = TCatalogueSource::OpenLibrary;
};

// Raises the reason for a bad command line.
TScanArguments parseArguments(const QStringList& arguments)
{
    TScanArguments parsed;
    QStringList positional;
    // Options may stand anywhere among the positionals, and --source takes the next argument,
    // which ++i then skips. For example, ["book", "--source", "catalogue", "list.txt"] gives type
    // "book" and file "list.txt".
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--source")) {
            if (i + 1 >= arguments.size() || !TCatalogueSettings::ParseSource(arguments[i + 1], parsed.source))
                throw Exception(tr("--source takes catalogue or openlibrary."));
            parsed.sourceGiven = true;
            ++i;
        } else if (argument.startsWith(QLatin1String("--"))) {
            throw Exception(tr("Unknown option %1.").arg(argument));
        } else {
            positional << argument;
        }
    }
    // Only TYPE and an optional FILE are allowed. value(1) gives an empty string when FILE is
    // absent, which readCodes takes as standard input.
    if (positional.isEmpty() || positional.size() > 2)
        throw Exception(tr("Usage: --scan TYPE [FILE] [--source catalogue|openlibrary]"));
    parsed.type = positional[0];
    parsed.file = positional.value(1);
    return parsed;
}

QStringList readCodes(const QString& file)
{
    QFile input;
    // In the other branch the comma expression sets the file name before the open that it returns.
    const bool opened = file.isEmpty() || file == QLatin1String("-") ? input.open(stdin, QIODevice::ReadOnly | QIODevice::Text)
                                                                      : (input.setFileName(file), input.open(QIODevice::ReadOnly | QIODevice::Text));
    if (!opened)
        throw Exception(tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(file), input.errorString()));
    QStringList codes;
    // The whole input is read at once and split on '\n'. trimmed() also drops a trailing '\r';
    // blank lines are skipped, and a repeated code stays in the list.
    for (const QString& line : QString::fromUtf8(input.readAll()).split(QLatin1Char('\n'))) {
        const QString code = line.trimmed();
        if (!code.isEmpty())
            codes << code;
    }
    return codes;
}

// The collection type as the module table spells it; raises for an unknown one.
QString moduleIdOf(const TDbConnection& conn, const QString& type)
{
    // The id that is returned is the one read from the table, not the argument, so later queries
    // use the table's spelling.
    TDbReader module(conn, QStringLiteral("SELECT m_id FROM [module] WHERE m_id = %1 ").arg(TExtAdoQuery::StrLiteral(type)));
    if (!module.Next())
        throw Exception(tr("The collection type %1 does not exist.").arg(type));
    return module.Text(QStringLiteral("m_id"));
}

QList<QPair<QString, QString>> defaultsOf(const TDbConnection& conn, const QString& moduleId)
{
    QList<QPair<QString, QString>> defaults;
    // Only fields with a non-null default are kept, in control-position order; initRecord applies
    // them in that order.
    TDbReader schema(conn, QStringLiteral("SELECT s_field, s_default FROM [schema] WHERE s_module = %1 ORDER BY s_ctl_pos, s_field")
                               .arg(TExtAdoQuery::StrLiteral(moduleId)));
    while (schema.Next())
        if (!schema.Value(QStringLiteral("s_default")).isNull())
            defaults.append({schema.Text(QStringLiteral("s_field")), schema.Text(QStringLiteral("s_default"))});
    return defaults;
}

// The records of one type, set up as the collection view sets up its own:
// new records get a fresh id and the field defaults, stores the store rules.
class TScanTarget {
public:
    TScanTarget(TDataMod& data, const QString& type) : m_data(data), m_records(data.Conn)
    {
        // The type is resolved first, so an unknown one raises before any table is created. The
        // record table must exist before Open reads it.
        const QString id = moduleIdOf(data.Conn, type);
        data.EnsureRecordTable(id);
        m_records.Open(QStringLiteral("SELECT * FROM [personal_%1]").arg(id));
        m_target = TFillTarget::Read(data.Conn, id, m_records);
        m_defaults = defaultsOf(data.Conn, id);
        m_records.OnNewRecord = [this](TDbRecordset& records) { initRecord(records); };
        m_records.BeforePost = TRecordModel::ApplyStoreRules;
    }

    const TFillTarget& Target() const { return m_target; }

    // Looks the code up and stores the record filled from the first match;
    // returns its name. Raises the search's messages, "No match found." and
    // the database's; a record that cannot be completed is dropped.
    QString Add(TWebSearch& search, const QString& code)
    {
        // On any failure, a record still being inserted or edited is cancelled, so the recordset
        // is back in browse state for the next code; the exception then goes on to the caller.
        try {
            if (!ScanCode(m_records, m_target, search, code))
                throw Exception(NoMatchMessage());
            m_records.Post();
        } catch (...) {
            if (m_records.state() != TDbRecordset::dsBrowse)
                m_records.Cancel();
            throw;
        }
        // The module's count is refreshed after each successful post, from the recordset's current
        // record count.
        m_data.Conn.Execute(QStringLiteral("UPDATE [module] SET m_count = %1 WHERE m_id = %2 ")
                                .arg(m_records.RecordCount())
                                .arg(TExtAdoQuery::StrLiteral(m_target.moduleId)));
        // The name is empty when the fill target has no name field.
        return m_target.nameField.isEmpty() ? QString() : m_records.FieldText(m_target.nameField);
    }

private:
    void initRecord(TDbRecordset& records)
    {
        // Each value is set only when the table has that column; defaults go in as text.
        if (records.FieldIndex(QStringLiteral("rec_id")) >= 0)
            records.SetFieldValue(QStringLiteral("rec_id"), m_data.NewRecordId());
        for (const auto& entry : std::as_const(m_defaults))
            if (records.FieldIndex(entry.first) >= 0)
                records.SetFieldText(entry.first, entry.second);
    }

    TDataMod& m_data;
    TDbRecordset m_records;
    TFillTarget m_target;
    QList<QPair<QString, QString>> m_defaults;
};

int scanAll(TDataMod& data, const TScanArguments& arguments, QTextStream& out, QTextStream& errors)
{
    TCatalogueSettings settings = TCatalogueSettings::Load(data.Config());
    // --source changes the book source in this loaded copy only.
    if (arguments.sourceGiven)
        settings.bookSource = arguments.source;
    const QStringList codes = readCodes(arguments.file);
    data.OpenDatabase();
    TScanTarget target(data, arguments.type);
    std::unique_ptr<TWebSearch> search = CreateWebSearch(target.Target().moduleId, settings);
    int failed = 0;
    // Each code is handled on its own: an Exception is reported with its code and counted, and the
    // loop goes on. Other exception types leave scanAll.
    for (const QString& code : codes) {
        try {
            const QString name = target.Add(*search, code);
            out << tr("Added: ") << name << Qt::endl;
        } catch (const Exception& e) {
            errors << code << ": " << e.message() << Qt::endl;
            ++failed;
        }
    }
    // A single failed code makes the status 1.
    return failed == 0 ? 0 : 1;
}

} // namespace

int RunScanCommand(const QStringList& arguments, const QString& dataDir, QTextStream& out, QTextStream& errors)
{
    TScanArguments parsed;
    try {
        // Argument errors return 2 before RunClaimedJob, so the database is never touched for
        // them.
        parsed = parseArguments(arguments);
    } catch (const Exception& e) {
        errors << e.message() << Qt::endl;
        return 2;
    }
    return RunClaimedJob(dataDir, errors, [&](TDataMod& dataMod) { return scanAll(dataMod, parsed, out, errors); });
}
