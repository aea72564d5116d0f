/*
 * Chooses and configures the web search used to fill a collection record, and copies a match into
 * that record. Settings are read and written at the config root under three keys. CreateWebSearch
 * uses them to pick between an Open Library search for books and the catalogue search, whose host
 * and CA come from the environment first, then the settings, then built-in defaults. TFillTarget
 * names the module's name, image and barcode fields; the criteria builders and FillFromMatch work
 * from it, and ScanCode searches a barcode and appends a filled record.
 */
#include "uCatalogueFill.h"

#include "uAdoHelper.h"
#include "uAppConfig.h"
#include "uDbEngine.h"

#include <QCoreApplication>

namespace {

const char* const BookSourceSetting = "BookSource";
const char* const HostSetting = "CatalogueHost";
const char* const HostCASetting = "CatalogueHostCA";

QString tr(const char* text) { return QCoreApplication::translate("TCatalogueFill", text); }

QString firstOf(const QString& a, const QString& b) { return a.isEmpty() ? b : a; }

} // namespace

// --- settings and the search ------------------------------------------------------

QString TCatalogueSettings::SourceName(TCatalogueSource source)
{
    // Every source other than OpenLibrary is written as "catalogue".
    return source == TCatalogueSource::OpenLibrary ? QStringLiteral("openlibrary") : QStringLiteral("catalogue");
}

bool TCatalogueSettings::ParseSource(const QString& name, TCatalogueSource& source)
{
    // On false, source is left as it was. Load relies on this to keep its default.
    for (TCatalogueSource s : {TCatalogueSource::Catalogue, TCatalogueSource::OpenLibrary}) {
        if (name == SourceName(s)) {
            source = s;
            return true;
        }
    }
    return false;
}

TCatalogueSettings TCatalogueSettings::Load(TConfigStorage& config)
{
    // The keys live at the root, whatever section the storage was last in.
    config.BackToRoot();
    TCatalogueSettings settings;
    // An unknown word (a newer program's choice) keeps the default.
    ParseSource(config.ReadString(QLatin1String(BookSourceSetting), SourceName(settings.bookSource)), settings.bookSource);
    // Trimmed so that a value of only spaces counts as empty, and CreateWebSearch then falls back
    // to the default.
    settings.host = config.ReadString(QLatin1String(HostSetting), QString()).trimmed();
    settings.hostCA = config.ReadString(QLatin1String(HostCASetting), QString()).trimmed();
    return settings;
}

void TCatalogueSettings::Save(TConfigStorage& config) const
{
    config.BackToRoot();
    config.WriteString(QLatin1String(BookSourceSetting), SourceName(bookSource));
    config.WriteString(QLatin1String(HostSetting), host.trimmed());
    config.WriteString(QLatin1String(HostCASetting), hostCA.trimmed());
}

std::unique_ptr<TWebSearch> CreateWebSearch(const QString& moduleId, const TCatalogueSettings& settings)
{
    // Only the Book module honours OpenLibrary. Every other module uses TAmazonSearch even when
    // OpenLibrary is chosen.
    if (moduleId == QLatin1String("Book") && settings.bookSource == TCatalogueSource::OpenLibrary)
        return std::make_unique<TOpenLibrarySearch>();
    auto search = std::make_unique<TAmazonSearch>();
    // Precedence example: with no environment host and a setting of "h", Host is "h". With both
    // empty, Host is DefaultHost.
    search->Host = firstOf(TAmazonSearch::EnvironmentHost(), firstOf(settings.host, QLatin1String(TAmazonSearch::DefaultHost)));
    search->HostCA = firstOf(TAmazonSearch::EnvironmentHostCA(), firstOf(settings.hostCA, QLatin1String(TAmazonSearch::DefaultHostCA)));
    return search;
}

// --- the target -------------------------------------------------------------------------

QString TFillTarget::BarcodeFieldOf(const TDbRecordset& records)
{
    // ISBN wins when a recordset has both fields. With neither, the result is empty and
    // BarcodeCriteria raises.
    if (records.FieldIndex(QStringLiteral("ISBN")) >= 0)
        return QStringLiteral("ISBN");
    if (records.FieldIndex(QStringLiteral("UPC")) >= 0)
        return QStringLiteral("UPC");
    return QString();
}

TFillTarget TFillTarget::Read(const TDbConnection& conn, const QString& moduleId, const TDbRecordset& records)
{
    // The module id is quoted through StrLiteral before it is put into the SQL.
    TDbReader module(conn, QStringLiteral("SELECT m_name_field, m_image_field FROM [module] WHERE m_id = %1 ").arg(TExtAdoQuery::StrLiteral(moduleId)));
    if (!module.Next())
        throw Exception(tr("The collection type %1 does not exist.").arg(moduleId));
    // The fields are in declaration order: moduleId, nameField, imageField, barcodeField. The
    // barcode field is taken from the recordset, not from the module row.
    return {moduleId, module.Text(QStringLiteral("m_name_field")), module.Text(QStringLiteral("m_image_field")), BarcodeFieldOf(records)};
}

// --- criteria and filling ------------------------------------------------------------------

TNameValues RecordCriteria(const QString& moduleId, const TDbRecordset& records)
{
    TNameValues criteria;
    criteria.SetValue(QStringLiteral("Module"), moduleId);
    // With no current record, the criteria hold only the module.
    if (records.RecNo() < 0)
        return criteria;
    for (int col = 0; col < records.FieldCount(); ++col) {
        const TDbColumn& column = records.Column(col);
        // Only text columns become criteria; numbers, dates and images are skipped.
        if (column.type.kind != ColumnKind::Text)
            continue;
        const QString value = records.FieldValue(col).toString();
        if (!value.isEmpty()) // an empty value never replaces an earlier one
            criteria.SetValue(column.name, value);
    }
    return criteria;
}

TNameValues BarcodeCriteria(const TFillTarget& target, const QString& code)
{
    if (target.barcodeField.isEmpty())
        throw Exception(tr("No barcode field available."));
    TNameValues criteria;
    criteria.SetValue(QStringLiteral("Module"), target.moduleId);
    criteria.SetValue(target.barcodeField, code);
    return criteria;
}

QString FillFromMatch(TDbRecordset& records, const TFillTarget& target, const TWebSearchMatch& match)
{
    // The name field is always overwritten, even when it already has a value. An empty caption
    // stores null.
    if (!target.nameField.isEmpty() && records.FieldIndex(target.nameField) >= 0)
        records.SetFieldValue(target.nameField, match.Caption.isEmpty() ? QVariant() : QVariant(match.Caption));
    QString report;
    for (const TNameValues::Pair& pair : match.Values().Pairs()) {
        const int col = records.FieldIndex(pair.first);
        // Other fields are filled only while they are null, so values the user entered stay. Names
        // with no matching column are skipped.
        if (col < 0 || !records.FieldValue(col).isNull())
            continue;
        records.SetFieldValue(col, pair.second); // converted to the column's kind
        // Each filled field adds one "Name=value" line ending in CR LF.
        report += pair.first + QLatin1Char('=') + pair.second + QStringLiteral("\r\n");
    }
    const int imageCol = target.imageField.isEmpty() ? -1 : records.FieldIndex(target.imageField);
    // The image is also written only into an empty field. "[Image]" is appended without a line
    // end.
    if (match.Image() && imageCol >= 0 && records.FieldValue(imageCol).isNull()) {
        records.SetFieldValue(imageCol, match.Image()->Data);
        report += QStringLiteral("[Image]");
    }
    return report;
}

QString NoMatchMessage() { return tr("No match found."); }

bool ScanCode(TDbRecordset& records, const TFillTarget& target, TWebSearch& search, const QString& code, QString* report)
{
    TNameValues criteria = BarcodeCriteria(target, code);
    search.Search(criteria);
    if (search.Matches().empty())
        return false;
    // Posts a pending edit first so that Append does not discard it. When there is no match, the
    // recordset is left untouched.
    if (records.state() != TDbRecordset::dsBrowse)
        records.Post();
    records.Append();
    // Only the first match is used.
    const QString filled = FillFromMatch(records, target, *search.Matches().front());
    if (report)
        *report = filled;
    return true;
}
