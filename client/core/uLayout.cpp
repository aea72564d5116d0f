/*
 * Does the record editor's layout arithmetic and field-name rules on plain numbers and text.
 * TLayoutController keeps its items in a vector whose indexes serve as their identities, so a
 * caption's editor index holds only until Clear. Arrange writes positions into the items, and
 * Extent reads them back for one container. The free functions turn field names, types and value
 * lists into captions, tabs, editor kinds and drop-down items.
 */
#include "uLayout.h"

#include <QCollator>
#include <QRegularExpression>

#include <algorithm>

int TLayoutController::Add(const TLayoutItem& item)
{
    m_items.push_back(item);
    return m_items.size() - 1;
}

void TLayoutController::Arrange(const void* container)
{
    // Controls start right of the room kept for a caption: with the defaults x = 15 + 60 = 75, and
    // each new column adds 160 + 60 + 30 = 250.
    int x = ColumnGap / 2 + LabelWidth;
    int y = Top;
    for (TLayoutItem& item : m_items) {
        if (item.container != container || item.role == TLayoutRole::Caption)
            continue;
        const int height = item.geometry.height();
        // A control without height still gets a row of its own.
        const int step = height + RowGap + (height == 0 ? 20 : 0);
        if (Bottom > 0 && y + step > Bottom && y > Top) {
            x += ControlWidth + LabelWidth + ColumnGap;
            y = Top;
        }
        // A heading starts 10 pixels left of the caption column, so with the defaults it sits at x
        // = 5 and spans 220 pixels.
        if (item.role == TLayoutRole::Heading)
            item.geometry = QRect(x - LabelWidth - 10, y, LabelWidth + ControlWidth, height);
        else
            item.geometry = QRect(x, y, ControlWidth, height);
        y += step;
    }
    // Captions are placed after the loop above so that they follow their editors' final positions;
    // an editor index outside the list leaves the caption where it was.
    for (TLayoutItem& item : m_items) {
        if (item.role != TLayoutRole::Caption || item.editor < 0 || item.editor >= m_items.size())
            continue;
        const QRect& editor = m_items[item.editor].geometry;
        item.geometry = QRect(editor.left() - LabelWidth - 5, editor.top() + 3, LabelWidth, item.geometry.height());
    }
}

QSize TLayoutController::Extent(const void* container) const
{
    int right = 0;
    int bottom = 0;
    for (const TLayoutItem& item : m_items) {
        if (item.container != container)
            continue;
        right = std::max(right, item.geometry.left() + item.geometry.width());
        bottom = std::max(bottom, item.geometry.top() + item.geometry.height());
    }
    return QSize(right, bottom);
}

QString CaptionFromFieldName(const QString& fieldName)
{
    QString caption;
    caption.reserve(fieldName.size() + 8);
    for (int i = 0; i < fieldName.size(); ++i) {
        const QChar c = fieldName.at(i);
        if (i > 0 && c.isUpper() && fieldName.at(i - 1).isLower())
            caption += QLatin1Char(' ');
        caption += c;
    }
    caption.replace(QLatin1Char('_'), QLatin1Char(' '));
    return caption;
}

QString FieldCaption(const QString& fieldName, const QString& group, const QString& caption)
{
    if (!caption.isEmpty())
        return caption;
    QString name = fieldName;
    if (!group.isEmpty()) {
        // The group may sit anywhere in the name, not only at its start: FormatAudio under Audio
        // also reads "Format".
        const int at = name.indexOf(group, 0, Qt::CaseInsensitive);
        if (at >= 0)
            name.remove(at, group.size());
    }
    // Taking the heading out leaves a leading or trailing underscore behind
    // (Audio_Format under Audio); a caption starts and ends with text.
    const QString made = CaptionFromFieldName(name).trimmed();
    return made.isEmpty() ? CaptionFromFieldName(fieldName) : made;
}

QString FieldTabName(const QString& tab) { return tab.isEmpty() ? QStringLiteral("General") : tab; }

TEditorKind EditorKindForType(const QString& fieldType, const QString& values)
{
    auto is = [&](const char* word) { return fieldType.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (is("DateTime"))
        return TEditorKind::Date;
    if (is("LongText"))
        return TEditorKind::Memo;
    if (is("Number$"))
        return TEditorKind::Currency;
    if (is("Bool"))
        return TEditorKind::Check;
    if (is("Image"))
        return TEditorKind::Picture;
    // Values only matter for a type outside the known words: a Bool field with values still gets a
    // check box.
    return values.isEmpty() ? TEditorKind::Text : TEditorKind::PickList;
}

QStringList PickListItems(const QString& values)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList items = values.split(lineBreak, Qt::SkipEmptyParts);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps lines that are equal ignoring case, and repeated lines, in the order
    // they were written.
    std::stable_sort(items.begin(), items.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return items;
}
