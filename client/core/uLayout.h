#pragma once
// The record editor's layout: the arithmetic that places headings, editor
// controls and their caption labels in columns on a tab, the caption made from
// a field name, and the choice of editor control by field type.
//
// Everything here works on numbers and text only, so it runs without windows;
// the record editor (client/gui/uRecordEditor.h) copies the positions onto its
// controls. Nothing here fails or raises.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

// What a registered control is to the layout.
enum class TLayoutRole {
    Heading, // bold label that starts a group of fields; spans label and control
    Editor,  // an editor control, placed in the control column
    Caption, // the label of an editor control; placed beside its editor
};

// One registered control. container and height are given by the caller;
// Arrange fills geometry's left, top and width and keeps its height.
struct TLayoutItem {
    TLayoutRole role = TLayoutRole::Editor;
    const void* container = nullptr; // the control's parent; compared, never used
    int editor = -1;                 // Caption: index of its editor control's item
    QRect geometry;                  // pixels relative to the container's client area
};

// Places registered controls in columns of caption and control. A column runs
// down from Top; when Bottom > 0 a control that would pass Bottom starts a new
// column to the right (a column never stays empty, so a control taller than the
// space still gets a column of its own and runs past Bottom). With Bottom <= 0
// everything stays in one column.
class TLayoutController {
public:
    int RowGap = 6;         // vertical space added below every arranged control
    int ColumnGap = 30;     // horizontal space between two columns
    int Top = 0;            // the position of the first row of every column
    int Bottom = 0;         // lowest position a column may reach; <= 0: no limit
    int LabelWidth = 60;    // width of a caption label
    int ControlWidth = 160; // width of an editor control

    void Clear() { m_items.clear(); }
    // Registers a control at the end of the list; returns its index. A caption
    // must name the index of an editor registered before it.
    int Add(const TLayoutItem& item);
    int Count() const { return m_items.size(); }
    TLayoutItem& Item(int index) { return m_items[index]; }
    const TLayoutItem& Item(int index) const { return m_items[index]; }
    const QVector<TLayoutItem>& Items() const { return m_items; }

    // Places the headings and editors of container in registration order, then
    // every caption (of any container) beside its editor as that editor now is.
    void Arrange(const void* container);

    // The bottom-right corner of everything registered in container, as placed.
    QSize Extent(const void* container) const;

private:
    QVector<TLayoutItem> m_items;
};

// The label made from a field name: a blank before every upper-case letter that
// directly follows a lower-case one, and blanks for underscores.
// FirstReleaseDate -> "First Release Date", Release_date -> "Release date",
// ESRBRating stays "ESRBRating".
QString CaptionFromFieldName(const QString& fieldName);

// The caption of a field in the editor and the grid: caption when it is not
// empty, else CaptionFromFieldName of fieldName with the first occurrence of
// group (ignoring case) taken out: AudioFormat under the heading Audio reads
// "Format". When taking the heading out would leave no caption at all (the
// field Rating under the heading Rating), the whole field name is used.
QString FieldCaption(const QString& fieldName, const QString& group, const QString& caption);

// The tab that shows a field: its s_tab, or "General" when that is empty.
QString FieldTabName(const QString& tab);

// The editor control made for a field.
enum class TEditorKind {
    Text,     // single-line text editor
    PickList, // editable drop-down box listing s_values
    Memo,     // multi-line text editor, 150 high
    Date,     // date editor with a drop-down calendar
    Currency, // currency editor
    Check,    // check box
    Picture,  // picture editor (JPEG), 150 high, skipped when tabbing
};

// The control for a field type, the word compared ignoring case; a type outside
// the known words gets the text editor, or the drop-down when values has text.
TEditorKind EditorKindForType(const QString& fieldType, const QString& values);

// The items of a drop-down list: the lines of values (CR LF or LF), empty lines
// left out, sorted ignoring case.
QStringList PickListItems(const QString& values);
