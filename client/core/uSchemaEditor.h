#pragma once
// TSchemaEditor: what the field editor dialog (TSchemaForm) edits, and its
// save. It holds the working set (one row per [schema] row of a collection
// type, plus org_s_field, the name the field had when loaded) and the tab
// list (tabs of entries, one entry per field); nothing reaches the database
// until SaveFields.
//
// The working set behaves like a table with the unique index PrimaryKey over
// (s_module, s_field), ignoring case: its rows are walked in field-name order,
// and storing a row whose name another row has already raises "Key
// violation.". Its current row is browsed, edited or inserted; SetValue
// starts an edit, StorePending stores it (empty text becomes null), Undo and
// the empty-name rule cancel it.
//
// SaveFields rewrites the type's [schema] rows and rebuilds personal_<id>
// inside one transaction: any failure rolls everything back (SQLite rolls
// back the DDL too) and is raised with the engine's message; the working set
// is left as it was, so the save can be tried again. Values of a retyped
// field are converted as uFieldConversion.h describes; UnconvertibleValues
// counts beforehand those that would be emptied.
//
// Ownership: the editor keeps a reference to the data module, which must
// outlive it. Raises Exception; runs on the user-interface thread.
#include "fData.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

// One field of the tab list. id identifies the entry while it lives (its
// place changes as entries are dragged); field is the name its row is found
// by, empty for a new field not stored yet.
struct TSchemaEntry {
    int id = -1;
    QString field;
    QString caption; // "Heading: Name", or the name
};

struct TSchemaTab {
    QString caption;
    bool loaded = false; // came from the database (drawn in silver), else made here
    QVector<TSchemaEntry> entries;
};

// A place in the tab list; entry -1 with a valid tab means the tab itself.
struct TEntryPos {
    int tab = -1;
    int entry = -1;
    bool IsEntry() const { return tab >= 0 && entry >= 0; }
};

// Values of a retyped field that will not convert to the new type.
struct TUnconvertible {
    QString field;
    QString type;    // the new field type
    int count = 0;
    QStringList samples; // up to three of the values, as text
};

class TSchemaEditor {
public:
    enum State { Browse, Edit, Insert };

    static constexpr const char* DefaultTab = "General";
    static const QStringList FieldTypes; // the eight s_type words in their order

    // Steps of the save that belong to the main window: closing the shown
    // collection view before the transaction and showing the type again after it.
    struct TSaveHooks {
        std::function<void()> closeCurrentView;
        std::function<void(const QString& moduleId)> showCollection;
    };

    explicit TSchemaEditor(TDataMod& data);

    // Fills the working set and the tab list from the [schema] rows of the type.
    void LoadFields(const QString& moduleId);
    QString ModuleId() const { return m_moduleId; }
    QString Title() const { return m_moduleId + " Field Editor"; }
    QStringList Headings() const { return m_headings; } // sorted, distinct

    // The working set.
    int RowCount() const { return int(m_rows.size()); }
    QStringList Columns() const { return m_columns; } // [schema]'s columns, then org_s_field
    QVector<int> IndexOrder() const;                   // rows by field name, ignoring case
    QVariant RowValue(int row, const QString& column) const;
    int CurrentRow() const { return m_row; } // -1 when there is none
    State state() const { return m_state; }

    // The current row's value (with the pending edit); null without a current row.
    QVariant Value(const QString& column) const;
    // Starts an edit of the current row when browsing; does nothing without one.
    void SetValue(const QString& column, const QVariant& value);
    // Stores the pending edit (see the class comment); raises "Key violation."
    // and keeps the edit pending when another row has the name.
    void StorePending();
    void Undo();
    bool PickFromEnabled() const; // the current row is of type ShortText

    // The tab list.
    const QVector<TSchemaTab>& Tabs() const { return m_tabs; }
    TEntryPos CurrentEntry() const { return find(m_currentEntry); }
    // Stores the pending row, then makes the entry at pos (or none) current;
    // when storing raises, nothing else changes.
    void MakeCurrent(const TEntryPos& pos);
    // The current entry shows text as its name while it is typed.
    void NameTyped(const QString& text);
    void NewField();
    QString DeleteQuestion() const; // empty without a current entry
    void DeleteField();             // does nothing without a current entry
    int NewTab(const QString& text); // the new tab's index, or -1 when text is blank
    // The caption of the tab to rename (empty without a current entry); raises
    // "The default tab cannot be renamed." for the tab General.
    QString TabToRename() const;
    void RenameTab(const QString& text);
    // Drag and drop: an entry dropped on an entry goes just before it, into its
    // tab; dropped on a tab (target.entry -1) to the end of that tab.
    void MoveEntry(const TEntryPos& from, const TEntryPos& target);
    // A tab dropped on another tab takes that tab's place.
    void MoveTab(int from, int to);

    // Saving. UnconvertibleValues reads the record table as it is now.
    QVector<TUnconvertible> UnconvertibleValues() const;
    static QString ConversionQuestion(const QVector<TUnconvertible>& fields);
    // Rewrites [schema] and rebuilds the record table (the pending row must
    // be stored first); raises the engine's message and changes nothing
    // when any step of the transaction fails.
    void SaveFields(const TSaveHooks& hooks);

    static QString EntryCaption(const QString& field, const QVariant& group);

private:
    using Row = QVector<QVariant>; // values by column index; org_s_field last

    int column(const QString& name) const; // -1 when absent
    int orgColumn() const { return int(m_columns.size()) - 1; }
    QString fieldOf(const Row& row) const;
    int rowOfField(const QString& field, int except = -1) const; // ignoring case
    Row newRow() const;
    void cancelPending();
    void dropInsertedRow();
    TEntryPos find(int entryId) const;
    TSchemaEntry* currentEntry();
    void removeEntry(int entryId);
    int findTab(const QString& caption) const; // ignoring case
    TSchemaEntry makeEntry(const QString& field, const QVariant& group);
    void refreshCurrentCaption();
    void rowSelected(int entryId);

    // Save steps.
    void writeSchemaRows(QString& targetList, QString& sourceList) const;
    void placeRow(Row& row) const;
    QVector<TDbColumn> oldColumns() const; // of the record table; none when it is missing
    // Whether row's data is carried over, and from which column type to which.
    bool carried(const Row& row, const QVector<TDbColumn>& old, ColumnType* from, ColumnType* to) const;
    void rebuildRecordTable(const QString& targetList, const QString& sourceList);
    QString recordTable() const { return "personal_" + m_moduleId; }

    TDataMod& m_data;
    QString m_moduleId;
    QStringList m_columns;
    QVector<ColumnKind> m_kinds; // kinds of the [schema] columns
    std::vector<Row> m_rows;
    int m_row = -1;
    State m_state = Browse;
    Row m_pending;
    QVector<TSchemaTab> m_tabs;
    QStringList m_headings;
    int m_currentEntry = -1;
    int m_nextEntryId = 0;
};
