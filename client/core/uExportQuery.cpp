/*
 * Builds the export statement text from field names and sort keys, and reads two stored schema
 * values: the grid-visible flag and whether a field type gets a grid column.
 */
#include "uExportQuery.h"


QStringList ExportStatementLines(const QString& moduleId, const QStringList& fields, const QVector<TExportSortKey>& sort)
{
    QStringList select, order;
    for (const QString& field : fields)
        select << QLatin1Char('[') + field + QLatin1Char(']');
    for (const TExportSortKey& key : sort)
        order << QLatin1Char('[') + key.field + QLatin1Char(']') + (key.descending ? QStringLiteral(" DESC") : QString());
    // The table name is "personal_" followed by the id, without brackets.
    QStringList lines{QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM personal_") + moduleId};
    if (!order.isEmpty())
        lines << QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "));
    return lines;
}

QStringList TStoredGridLayout::Fields() const
{
    QStringList fields;
    for (const TExportColumn& c : columns)
        fields << c.field;
    return fields;
}

QString TStoredGridLayout::Statement(const QString& moduleId) const
{
    return ExportStatementLines(moduleId, Fields(), sort).join(QLatin1Char('\n'));
}

bool StoredYesNo(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        // Text is trimmed and compared in lower case, so " Yes " and "TRUE" are true while "no",
        // "0" or "2" are false. Other types use QVariant's own bool conversion, where a nonzero
        // number is true.
        const QString t = v.toString().trimmed().toLower();
        return t == QLatin1String("yes") || t == QLatin1String("true") || t == QLatin1String("-1") || t == QLatin1String("1");
    }
    return v.toBool();
}

bool FieldTypeHasGridColumn(const QString& fieldType)
{
    return fieldType.compare(QLatin1String("Image"), Qt::CaseInsensitive) != 0
        && fieldType.compare(QLatin1String("LongText"), Qt::CaseInsensitive) != 0;
}
