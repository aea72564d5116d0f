#pragma once
// The record editor: the panel of the collection view (FieldPanel) that shows
// the current record of the view's record data set as editor controls, one per
// field of the collection type, on tabs, in columns of caption and control.
//
// It is built once from the type's rows of table schema (BuildEditor) and never
// rebuilt: moving to another record only puts that record's values into the
// controls. The controls write into the data set as the user types
// (TDbRecordset::SetFieldValue, which starts an edit); emptied controls write
// null. Pictures are read for the current record only.
//
// Ownership: the editor owns its pages, controls and layout object. The data
// set (SetDataSet) and the connection given to BuildEditor are not owned; the
// connection is used during BuildEditor only, and a data set destroyed before
// the editor is simply let go (the controls then show nothing, disabled).
// Failures: BuildEditor raises the engine's message; a value the data set
// refuses while the user types is reported through editFailed.
// The user-interface thread only.
#include "uFieldControls.h"
#include "uLayout.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariantMap>
#include <QVector>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class TDbConnection;
class TDbRecordset;

// Where the editor panel sits in the view.
enum class TEditorAlign { Right, Bottom };

// The editor panel's placement as table module stores it (m_ctl_align, m_ctl_size).
struct TEditorPlacement {
    TEditorAlign align = TEditorAlign::Right;
    int size = 0; // width at the right, height at the bottom; <= 0: the view's default

    // "B" exactly is the bottom; any other text (normally "R") the right.
    static TEditorPlacement FromModule(const QString& ctlAlign, int ctlSize);
    QString AlignText() const { return align == TEditorAlign::Bottom ? QStringLiteral("B") : QStringLiteral("R"); }
};

// One field of the editor as its schema row describes it.
struct TEditorField {
    QString field;      // s_field: the column the control edits
    QString type;       // s_type as stored
    TEditorKind kind = TEditorKind::Text;
    QString tab;        // the tab's name ("General" for an empty s_tab)
    QString group;      // s_group, the heading in effect; empty when none
    QString caption;    // the label's text (s_caption or made from the name)
    QVariantMap row;    // every column of the schema row, by column name
};

class TRecordEditor : public QWidget {
    Q_OBJECT
public:
    explicit TRecordEditor(QWidget* parent = nullptr);
    ~TRecordEditor() override;

    // Called once per schema row during BuildEditor, after the field's control
    // is made: the view makes its grid column in the same pass.
    using FieldBuilt = std::function<void(const TEditorField&)>;

    // Builds the pages, headings, controls and captions from the rows of
    // "SELECT * FROM [schema] WHERE s_module = "<moduleId>" ORDER BY s_ctl_pos, s_field"
    // run on conn, and fills Defaults(). Whatever was built before is removed.
    // A failing query raises the engine's message; the editor is then empty.
    void BuildEditor(const TDbConnection& conn, const QString& moduleId, const FieldBuilt& fieldBuilt = {});

    // Binds the controls to data (RecDS) and shows its current record; null
    // unbinds. The controls are disabled while data is missing, closed, not
    // updatable or without records.
    void SetDataSet(TDbRecordset* data);
    TDbRecordset* DataSet() const { return m_data; }

    // --- what the build made -------------------------------------------------
    const QVector<TEditorField>& Fields() const { return m_fields; }
    // field = s_default for every row whose s_default is not null, in build order.
    const QList<QPair<QString, QString>>& Defaults() const { return m_defaults; }
    // The first control that takes the focus by Tab; null when there is none
    // (a type without fields, or with pictures only).
    QWidget* FirstEditor() const { return m_firstEditor; }
    // The control of a field (name compared ignoring case), or null.
    QWidget* EditorFor(const QString& field) const;
    TFieldControl* ControlFor(const QString& field) const;
    QLabel* CaptionFor(const QString& field) const;
    QTabWidget* FieldPager() const { return m_pager; }
    int PageCount() const;
    TLayoutController& Layout() { return m_layout; }

    // --- what the view calls ---------------------------------------------------
    // Makes the first page the shown one (command New).
    void ShowFirstPage();
    // Puts the focus on FirstEditor (command New). When the control cannot take
    // it yet (no record to edit), it takes it as soon as it is enabled, so New
    // may call this before it appends the record.
    void FocusFirstEditor();
    // Arranges the pages for the panel's side: at the bottom the fields flow
    // into as many columns as the page height needs, at the right they stay in
    // one column.
    void SetEditorAlign(TEditorAlign align);
    TEditorAlign EditorAlign() const { return m_align; }
    // Re-arranges every page; runs by itself whenever the pages change size.
    void ArrangeEditor();
    // Shows the data set's current record again.
    void RefreshValues();
    // While none is true the controls show no record (empty, disabled),
    // whatever the data set's current record: the grid shows none (a filter
    // that matches nothing). Ends by itself when the data set moves to
    // another record or is read again.
    void SetNoRecordShown(bool none);
    bool NoRecordShown() const { return m_noRecord; }

    QSize sizeHint() const override;

signals:
    // A value the user typed was refused by the data set (message for the
    // user). When nothing is connected, the editor shows the message itself.
    void editFailed(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        TFieldControl* control = nullptr;
        QLabel* label = nullptr;
        int column = -1; // in the data set; -1 when it has no such column
    };
    struct Page {
        QString name;
        QScrollArea* scroll = nullptr;
        QWidget* content = nullptr; // the container of the page's controls
        QWidget* lastTabStop = nullptr;
    };

    void clearEditor();
    Page& pageFor(const QString& tabName);
    void addHeading(Page& page, const QString& text);
    void addField(const TEditorField& field);
    void fitLabelWidth();
    int registerControl(QWidget* widget, TLayoutRole role, int editor = -1);
    void dataReset();
    void dataRowChanged(int row);
    void dataMoved();
    void updateEnabled();
    void controlEdited(int index);
    void reportError(const QString& message);
    int pageHeight() const;

    QTabWidget* m_pager;
    QStackedWidget* m_pageArea; // the pager's page stack; its resizes re-arrange
    QVector<Page> m_pages;
    QVector<TEditorField> m_fields;
    QVector<Binding> m_bindings; // parallel to m_fields
    QVector<QWidget*> m_layoutWidgets; // parallel to m_layout's items
    QList<QPair<QString, QString>> m_defaults;
    TLayoutController m_layout;
    QWidget* m_firstEditor = nullptr;
    QPointer<TDbRecordset> m_data;
    TEditorAlign m_align = TEditorAlign::Right;
    bool m_refreshing = false; // values going into the controls
    bool m_writing = false;    // a control's value going into the data set
    bool m_focusPending = false;
    bool m_noRecord = false;   // SetNoRecordShown
};

// Keeps the record editor beside the grid in a splitter: at the right or at the
// bottom, its size remembered per side, never collapsed by dragging. The
// splitter, grid and editor are the view's; the dock only arranges them.
class TEditorDock {
public:
    // Puts grid and editor into splitter (grid first) and docks the editor at
    // the right. None of them may be null; they must outlive the dock.
    TEditorDock(QSplitter* splitter, QWidget* grid, TRecordEditor* editor);

    // Docks the editor at side align (the editor keeps the size it last had on
    // that side, or its default size), then SetEditorAlign on the editor.
    void SetAlign(TEditorAlign align);
    TEditorAlign Align() const { return m_editor->EditorAlign(); }
    // The editor's width at the right or height at the bottom.
    int PanelSize() const;
    // Sets the panel's size along the splitter; <= 0 leaves it as it is.
    void SetPanelSize(int size);

    // Loading: "B" puts the panel at the bottom with the stored height (when
    // > 0); anything else keeps it at the right with the stored width (when > 0).
    void ApplyPlacement(const TEditorPlacement& placement);
    // What closing the view stores.
    TEditorPlacement Placement() const;

private:
    int defaultSize(TEditorAlign align) const;
    static int sideIndex(TEditorAlign align) { return align == TEditorAlign::Right ? 0 : 1; }

    QSplitter* m_splitter;
    QWidget* m_grid;
    TRecordEditor* m_editor;
    int m_sizes[2] = {0, 0}; // last size at the right and at the bottom
};
