#include "uExportQuery.h"

#include "uAdoHelper.h"
#include "uLayout.h"

#include <algorithm>

QStringList ExportStatementLines(const QString& moduleId, const QStringList& fields, const QVector<TExportSortKey>& sort)
{
    QStringList select, order;
    for (const QString& field : fields)
        select << QLatin1Char('[') + field + QLatin1Char(']');
    for (const TExportSortKey& key : sort)
        order << QLatin1Char('[') + key.field + QLatin1Char(']') + (key.descending ? QStringLiteral(" DESC") : QString());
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

namespace {

struct StoredColumn {
    TExportColumn column;
    bool shown = false;
};

int indexOf(const QVector<StoredColumn>& columns, const QString& field)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].column.field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString schemaQuery(const QString& moduleId, const char* order)
{
    return QStringLiteral("SELECT * FROM [schema] WHERE s_module = %1 ORDER BY %2")
        .arg(TExtAdoQuery::StrLiteral(moduleId), QLatin1String(order));
}

// Sort keys go in as stored, each at its place or at the end when the place
// lies past it, in editor order: the grid's rule for odd stored values.
void addSortKey(QVector<TExportSortKey>& sort, const QString& field, const QVariant& stored)
{
    if (stored.isNull())
        return;
    const int v = stored.toInt();
    const int place = std::abs(v) - 1;
    if (place < 0)
        return;
    for (const TExportSortKey& key : std::as_const(sort))
        if (key.field.compare(field, Qt::CaseInsensitive) == 0)
            return;
    sort.insert(std::min(place, int(sort.size())), {field, v < 0});
}

void moveToStoredPositions(const TDbConnection& conn, const QString& moduleId, QVector<StoredColumn>& columns)
{
    TDbReader rows(conn, schemaQuery(moduleId, "s_grid_pos, s_ctl_pos"));
    while (rows.Next()) {
        const int from = indexOf(columns, rows.Text(QStringLiteral("s_field")));
        if (from < 0)
            continue;
        const int to = std::clamp(rows.Value(QStringLiteral("s_grid_pos")).toInt(), 0, int(columns.size()) - 1);
        columns.move(from, to);
    }
}

} // namespace

TStoredGridLayout ReadStoredGridLayout(const TDbConnection& conn, const QString& moduleId)
{
    TStoredGridLayout layout;
    QVector<StoredColumn> columns;
    TDbReader rows(conn, schemaQuery(moduleId, "s_ctl_pos, s_field"));
    while (rows.Next()) {
        if (!FieldTypeHasGridColumn(rows.Text(QStringLiteral("s_type"))))
            continue;
        StoredColumn c;
        c.column.field = rows.Text(QStringLiteral("s_field"));
        c.column.caption = FieldCaption(c.column.field, rows.Text(QStringLiteral("s_group")), rows.Text(QStringLiteral("s_caption")));
        const QVariant group = rows.Value(QStringLiteral("s_grid_group"));
        c.shown = StoredYesNo(rows.Value(QStringLiteral("s_grid_visible"))) && (group.isNull() || group.toInt() < 0);
        columns << c;
        addSortKey(layout.sort, c.column.field, rows.Value(QStringLiteral("s_grid_sort")));
    }
    moveToStoredPositions(conn, moduleId, columns);
    for (const StoredColumn& c : std::as_const(columns))
        if (c.shown)
            layout.columns << c.column;
    return layout;
}
