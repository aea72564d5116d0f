/*
 * Builds the record editor's tabbed pages from schema rows and keeps its controls in step with a
 * record data set; TEditorDock places the editor beside the grid in a splitter. BuildEditor turns
 * each row into a TEditorField, creating pages, headings, controls and captions on demand. It
 * registers every widget with the layout controller in the same order as m_layoutWidgets, and then
 * sizes the caption column. ArrangeEditor lets the controller compute geometries and copies them
 * onto the widgets. Data set signals refresh the values and enabled state, edits flow back through
 * controlEdited, and the m_refreshing and m_writing flags stop each direction from echoing the
 * other.
 */
#include "uRecordEditor.h"

#include "fData.h"
#include "uDbEngine.h"
#include "uError.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Room left after the last control of a page, so that nothing touches the edge.
constexpr int PageMargin = 5;

// The width a caption's text needs (an accelerator's & takes no room).
int captionTextWidth(const QLabel* label)
{
    QString text = label->text();
    // Removes each & not followed by another &. "&Name" measures as "Name"; in "A && B" only the
    // second & goes, leaving one. The + 2 is a small margin.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return label->fontMetrics().horizontalAdvance(text) + 2;
}

// The height given to caption labels: they stand 3 pixels below their
// control's top and are centred on a single-line control's text.
int captionHeight(const QWidget* editor, int lineHeight)
{
    // Example: font height 16, line edit height 24, editor height 80 gives max(16, 24 - 6) = 18,
    // so a tall multi-line control still gets a one-line caption.
    return std::max(editor->fontMetrics().height(), std::min(editor->height(), lineHeight) - 6);
}

} // namespace

TEditorPlacement TEditorPlacement::FromModule(const QString& ctlAlign, int ctlSize)
{
    TEditorPlacement p;
    p.align = ctlAlign == QLatin1String("B") ? TEditorAlign::Bottom : TEditorAlign::Right;
    p.size = ctlSize;
    return p;
}

// --- building ------------------------------------------------------------------

TRecordEditor::TRecordEditor(QWidget* parent) : QWidget(parent), m_pager(new QTabWidget(this))
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_pager);
    m_pager->setObjectName(QStringLiteral("FieldPager"));
    m_pager->setTabPosition(QTabWidget::South);
    // The tab widget's own page stack is found as a child; its resize events trigger
    // ArrangeEditor, and pageHeight falls back to the first page when it is absent.
    m_pageArea = m_pager->findChild<QStackedWidget*>();
    if (m_pageArea)
        m_pageArea->installEventFilter(this);
    setObjectName(QStringLiteral("FieldPanel"));
}

TRecordEditor::~TRecordEditor()
{
    // The controls outlive this object's members (Qt deletes them afterwards):
    // nothing they report may reach the editor or the data set any more.
    for (const Binding& b : m_bindings)
        b.control->OnEdited = nullptr;
    // Cuts the data set's signals as well, so a reset or row change during teardown never reaches
    // dataReset or RefreshValues.
    if (m_data)
        disconnect(m_data, nullptr, this, nullptr);
}

void TRecordEditor::clearEditor()
{
    m_firstEditor = nullptr;
    m_focusPending = false;
    // The layout controller and m_layoutWidgets are cleared together, keeping item indices and
    // widgets parallel for the next build.
    m_layout = TLayoutController();
    m_layoutWidgets.clear();
    m_fields.clear();
    m_bindings.clear();
    m_defaults.clear();
    // Deleting a page deletes its content and all controls on it, which is why the bindings
    // holding those pointers are dropped beforehand.
    while (m_pager->count() > 0) {
        QWidget* page = m_pager->widget(0);
        m_pager->removeTab(0);
        delete page;
    }
    m_pages.clear();
}

void TRecordEditor::BuildEditor(const TDbConnection& conn, const QString& moduleId, const FieldBuilt& fieldBuilt)
{
    clearEditor();
    try {
        TDbReader query(conn, QStringLiteral("SELECT * FROM [schema] WHERE s_module = \"%1\" ORDER BY s_ctl_pos, s_field").arg(moduleId));
        QString heading;
        while (query.Next()) {
            TEditorField field;
            for (int i = 0; i < query.FieldCount(); ++i)
                field.row.insert(query.Column(i).name, query.Value(i));
            field.field = query.Text(QStringLiteral("s_field"));
            field.type = query.Text(QStringLiteral("s_type"));
            field.tab = FieldTabName(query.Text(QStringLiteral("s_tab")));
            field.group = query.Text(QStringLiteral("s_group"));
            field.caption = FieldCaption(field.field, field.group, query.Text(QStringLiteral("s_caption")));
            field.kind = EditorKindForType(field.type, query.Text(QStringLiteral("s_values")));

            const QVariant defaultValue = query.Value(QStringLiteral("s_default"));
            // Only a null s_default is skipped; an empty text is recorded.
            if (!defaultValue.isNull())
                m_defaults.append({field.field, defaultValue.toString()});

            Page& page = pageFor(field.tab);
            // The last heading is tracked across all rows, not per page, so a row that opens a new
            // tab under the same s_group adds no heading there.
            if (field.group != heading) {
                heading = field.group;
                addHeading(page, heading);
            }
            m_fields.append(field);
            addField(field);
            if (fieldBuilt)
                fieldBuilt(field);
        }
    } catch (...) {
        // Whatever was half built is removed before the error goes on, leaving an empty editor.
        clearEditor();
        throw;
    }
    // With a data set bound, dataReset looks up the new fields' columns; without one,
    // updateEnabled just keeps every control disabled.
    fitLabelWidth();
    if (m_data)
        dataReset();
    else
        updateEnabled();
}

TRecordEditor::Page& TRecordEditor::pageFor(const QString& tabName)
{
    // Tab names match ignoring case, so "General" and "general" share one page.
    for (Page& page : m_pages)
        if (page.name.compare(tabName, Qt::CaseInsensitive) == 0)
            return page;
    Page page;
    page.name = tabName;
    page.scroll = new QScrollArea;
    page.scroll->setFrameShape(QFrame::NoFrame);
    // Not resizable: the content keeps the size ArrangeEditor gives it, and the scroll area
    // scrolls it when it is larger.
    page.scroll->setWidgetResizable(false);
    page.scroll->setBackgroundRole(QPalette::Window);
    page.content = new QWidget;
    page.content->setAutoFillBackground(false);
    page.scroll->setWidget(page.content);
    // A tab name is a name, not a place for an accelerator.
    QString label = tabName;
    m_pager->addTab(page.scroll, label.replace(QLatin1Char('&'), QLatin1String("&&")));
    m_pages.append(page);
    return m_pages.last();
}

int TRecordEditor::registerControl(QWidget* widget, TLayoutRole role, int editor)
{
    TLayoutItem item;
    item.role = role;
    item.container = widget->parentWidget();
    item.editor = editor;
    // An item starts at zero width with the widget's current height; the index Add returns is what
    // a caption passes as its editor.
    item.geometry = QRect(0, 0, 0, widget->height());
    m_layoutWidgets.append(widget);
    return m_layout.Add(item);
}

void TRecordEditor::addHeading(Page& page, const QString& text)
{
    auto* label = new QLabel(text, page.content);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    TDataMod::ApplyFont(font);
    label->setFont(font);
    // A heading is one line of its bold font high.
    label->resize(label->width(), QFontMetrics(font).height());
    registerControl(label, TLayoutRole::Heading);
}

void TRecordEditor::addField(const TEditorField& field)
{
    Page& page = pageFor(field.tab);
    // The binding's index equals the field's index in m_fields, because BuildEditor appends the
    // field just before calling this; the callback captures that index.
    const int index = m_bindings.size();
    Binding binding;
    binding.control = CreateFieldControl(field.type, field.row.value(QStringLiteral("s_values")).toString(), page.content);
    QWidget* editor = binding.control->Widget();
    editor->setObjectName(field.field);
    editor->setToolTip(field.row.value(QStringLiteral("s_notes")).toString());
    // Stays disabled until updateEnabled finds an editable record and a matching column.
    editor->setEnabled(false);
    binding.control->OnEdited = [this, index] { controlEdited(index); };
    const int editorItem = registerControl(editor, TLayoutRole::Editor);

    // Only controls reached by Tab join the tab chain, which is linked per page; the first such
    // control of the whole build becomes m_firstEditor.
    if (editor->focusPolicy() & Qt::TabFocus) {
        if (!m_firstEditor)
            m_firstEditor = editor;
        if (page.lastTabStop)
            QWidget::setTabOrder(page.lastTabStop, editor);
        page.lastTabStop = editor;
    }

    // Computed once, at the first field built: the preferred height of a default single-line edit.
    static const int lineHeight = QLineEdit().sizeHint().height();
    binding.label = new QLabel(field.caption, page.content);
    binding.label->setBuddy(editor);
    binding.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    binding.label->resize(binding.label->width(), captionHeight(editor, lineHeight));
    // The caption is tied to its editor's layout item, so the controller can place both in the
    // same row.
    registerControl(binding.label, TLayoutRole::Caption, editorItem);
    m_bindings.append(binding);
}

void TRecordEditor::fitLabelWidth()
{
    // The caption column is 60 pixels wide, as long as the captions fit in it
    // with the font in use; otherwise it widens to the widest caption, up to a
    // limit beyond which a caption is cut short and shows whole as a hint.
    const int standard = TLayoutController().LabelWidth;
    // Example with the 60-pixel standard: the limit is 150; a widest caption of 90 gives 90, one
    // of 40 gives 60, one of 200 gives 150 and that caption gets its full text as a tooltip.
    const int limit = standard * 5 / 2;
    int widest = 0;
    for (const Binding& b : m_bindings)
        widest = std::max(widest, captionTextWidth(b.label));
    m_layout.LabelWidth = std::clamp(widest, standard, limit);
    for (const Binding& b : m_bindings)
        if (captionTextWidth(b.label) > m_layout.LabelWidth)
            b.label->setToolTip(QString(b.label->text()).remove(QRegularExpression(QStringLiteral("&(?!&)"))));
}

QWidget* TRecordEditor::EditorFor(const QString& field) const
{
    TFieldControl* control = ControlFor(field);
    return control ? control->Widget() : nullptr;
}

TFieldControl* TRecordEditor::ControlFor(const QString& field) const
{
    // Works because m_fields and m_bindings are parallel; with duplicate names the first match
    // wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return m_bindings[i].control;
    return nullptr;
}

QLabel* TRecordEditor::CaptionFor(const QString& field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return m_bindings[i].label;
    return nullptr;
}

int TRecordEditor::PageCount() const { return m_pager->count(); }

// --- arranging -----------------------------------------------------------------

void TRecordEditor::SetEditorAlign(TEditorAlign align)
{
    m_align = align;
    ArrangeEditor();
}

int TRecordEditor::pageHeight() const
{
    // Every page fills the page area; the area has its size even when the
    // first page is not the one shown.
    return m_pageArea ? m_pageArea->height() : m_pager->widget(0)->height();
}

void TRecordEditor::ArrangeEditor()
{
    if (m_pages.isEmpty())
        return;
    // At the bottom the layout gets the page height minus 10 as its lower bound, so fields flow
    // into further columns. At the right, Bottom is 0, which leaves one column.
    if (m_align == TEditorAlign::Bottom) {
        m_layout.Top = 10;
        m_layout.Bottom = pageHeight() - 10;
    } else {
        m_layout.Top = 5;
        m_layout.Bottom = 0;
    }
    for (const Page& page : m_pages)
        m_layout.Arrange(page.content);
    // Item i of the layout belongs to widget i, in registration order.
    for (int i = 0; i < m_layout.Count(); ++i)
        m_layoutWidgets[i]->setGeometry(m_layout.Item(i).geometry);
    for (const Page& page : m_pages) {
        const QSize extent = m_layout.Extent(page.content);
        // The content is sized to what the layout used plus a margin, so the scroll area shows
        // scroll bars only when that exceeds the page.
        page.content->resize(extent.width() + PageMargin, extent.height() + PageMargin);
    }
}

bool TRecordEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the page stack re-arrange; the event is still passed on unchanged.
    if (watched == m_pageArea && event->type() == QEvent::Resize && !m_pages.isEmpty())
        ArrangeEditor(); // FieldPagerResize
    return QWidget::eventFilter(watched, event);
}

QSize TRecordEditor::sizeHint() const
{
    // One column of caption and control, a vertical scroll bar and the pager's frame.
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_pager);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    static const int lineHeight = QLineEdit().sizeHint().height();
    const int column = m_layout.ColumnGap / 2 + m_layout.LabelWidth + m_layout.ControlWidth + PageMargin;
    // Room for seven rows of line edits with their gaps, plus the tab bar and 20 pixels.
    return QSize(column + scrollBar + frame + 2, 7 * (lineHeight + m_layout.RowGap) + m_pager->tabBar()->sizeHint().height() + 20);
}

void TRecordEditor::ShowFirstPage()
{
    if (m_pager->count() > 0)
        m_pager->setCurrentIndex(0);
}

void TRecordEditor::FocusFirstEditor()
{
    if (!m_firstEditor)
        return;
    if (m_firstEditor->isEnabled()) {
        m_focusPending = false;
        m_firstEditor->setFocus(Qt::OtherFocusReason);
    } else {
        // Waits for the record the command appends next, not for a later one.
        m_focusPending = true;
        // The request lasts until the event loop next runs, so only an updateEnabled within the
        // same command (the append that New does) can still hand over the focus.
        QTimer::singleShot(0, this, [this] { m_focusPending = false; });
    }
}

// --- binding -------------------------------------------------------------------

void TRecordEditor::SetDataSet(TDbRecordset* data)
{
    if (m_data)
        disconnect(m_data, nullptr, this, nullptr);
    m_data = data;
    if (m_data) {
        connect(m_data, &TDbRecordset::reset, this, &TRecordEditor::dataReset);
        connect(m_data, &TDbRecordset::currentChanged, this, &TRecordEditor::dataMoved);
        connect(m_data, &TDbRecordset::rowChanged, this, &TRecordEditor::dataRowChanged);
        connect(m_data, &TDbRecordset::stateChanged, this, &TRecordEditor::updateEnabled);
        // The QPointer has already turned null when this runs, so dataReset clears every column
        // and disables the controls.
        connect(m_data, &QObject::destroyed, this, &TRecordEditor::dataReset); // m_data is null by then
    }
    dataReset();
}

void TRecordEditor::SetNoRecordShown(bool none)
{
    // An unchanged value neither refreshes nor re-enables.
    if (none == m_noRecord)
        return;
    m_noRecord = none;
    RefreshValues();
}

void TRecordEditor::dataMoved()
{
    m_noRecord = false;
    RefreshValues();
}

void TRecordEditor::dataReset()
{
    m_noRecord = false;
    const bool open = m_data && m_data->Active();
    for (int i = 0; i < m_fields.size(); ++i) {
        Binding& b = m_bindings[i];
        // Columns are looked up by field name when the data set is open, -1 otherwise. Text
        // columns pass their size as the maximum length, any other type passes 0.
        b.column = open ? m_data->FieldIndex(m_fields[i].field) : -1;
        const ColumnType type = b.column >= 0 ? m_data->Column(b.column).type : ColumnType();
        b.control->SetMaxLength(type.kind == ColumnKind::Text ? type.size : 0);
    }
    RefreshValues();
}

void TRecordEditor::dataRowChanged(int row)
{
    // The row changed because a control wrote into it: the controls show it already.
    if (m_writing || !m_data || row != m_data->RecNo())
        return;
    RefreshValues();
}

void TRecordEditor::RefreshValues()
{
    // Held for the whole refresh, so a control reporting an edit while its value is shown writes
    // nothing back; the flag is restored on every exit, exceptions included.
    QScopedValueRollback<bool> guard(m_refreshing, true);
    // Row -1 makes every control show an empty value.
    const int row = m_data && m_data->Active() && !m_noRecord ? m_data->RecNo() : -1;
    try {
        for (int i = 0; i < m_fields.size(); ++i) {
            const Binding& b = m_bindings[i];
            b.control->ShowValue(row >= 0 && b.column >= 0 ? m_data->Value(row, b.column) : QVariant());
        }
    } catch (const Exception& e) {
        // An error stops the loop, so later controls keep their previous values; the enabled state
        // is still updated.
        reportError(e.message());
    }
    updateEnabled();
}

void TRecordEditor::updateEnabled()
{
    const bool editable = m_data && m_data->Active() && m_data->Updatable() && m_data->RecNo() >= 0 && !m_noRecord;
    for (const Binding& b : m_bindings)
        b.control->Widget()->setEnabled(editable && b.column >= 0);
    // Hands over a focus that FocusFirstEditor left pending, once the first editor has become
    // enabled.
    if (m_focusPending && m_firstEditor && m_firstEditor->isEnabled())
        FocusFirstEditor();
}

void TRecordEditor::controlEdited(int index)
{
    // Edits during a refresh, or with no open data set or current record, are dropped.
    if (m_refreshing || !m_data || !m_data->Active() || m_data->RecNo() < 0)
        return;
    const Binding& b = m_bindings[index];
    if (b.column < 0)
        return;
    try {
        // Makes dataRowChanged ignore the row change this write causes.
        QScopedValueRollback<bool> guard(m_writing, true);
        m_data->SetFieldValue(b.column, b.control->Value());
    } catch (const Exception& e) {
        {
            QScopedValueRollback<bool> guard(m_refreshing, true);
            // Puts the stored value back under m_refreshing, so showing it is not written again,
            // before the error is reported.
            b.control->ShowValue(m_data->Value(m_data->RecNo(), b.column));
        }
        reportError(e.message());
    }
}

void TRecordEditor::reportError(const QString& message)
{
    // Falls back to a message box only when no receiver listens to editFailed.
    if (isSignalConnected(QMetaMethod::fromSignal(&TRecordEditor::editFailed)))
        emit editFailed(message);
    else
        QMessageBox::critical(this, QApplication::applicationDisplayName(), message);
}

// --- TEditorDock ---------------------------------------------------------------

TEditorDock::TEditorDock(QSplitter* splitter, QWidget* grid, TRecordEditor* editor)
    : m_splitter(splitter), m_grid(grid), m_editor(editor)
{
    m_splitter->insertWidget(0, m_grid);
    m_splitter->insertWidget(1, m_editor);
    m_splitter->setChildrenCollapsible(false); // dragging never snaps a side shut
    m_splitter->setStretchFactor(0, 1);        // the grid takes what the window gains
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setOrientation(Qt::Horizontal);
    m_editor->SetEditorAlign(TEditorAlign::Right);
    // The constructor's panel size is the editor's preferred width, since the dock starts at the
    // right.
    SetPanelSize(defaultSize(TEditorAlign::Right));
}

int TEditorDock::defaultSize(TEditorAlign align) const
{
    const QSize hint = m_editor->sizeHint();
    return align == TEditorAlign::Right ? hint.width() : hint.height();
}

int TEditorDock::PanelSize() const
{
    // The splitter knows the size it gives the editor even before it is shown.
    const QList<int> sizes = m_splitter->sizes();
    // Index 1 is the editor, as the constructor inserted it second.
    return sizes.size() > 1 ? sizes.at(1) : 0;
}

void TEditorDock::SetPanelSize(int size)
{
    if (size <= 0)
        return;
    // Remembered for the current side, so SetAlign can bring it back.
    m_sizes[sideIndex(Align())] = size;
    const int total = m_splitter->orientation() == Qt::Horizontal ? m_splitter->width() : m_splitter->height();
    // The grid gets the rest; a splitter not yet laid out hands the editor its
    // size all the same, since only the grid stretches.
    m_splitter->setSizes({std::max(1, total - size - m_splitter->handleWidth()), size});
}

void TEditorDock::SetAlign(TEditorAlign align)
{
    const bool moving = align != Align();
    // Only a visible editor's splitter size is recorded; otherwise the side keeps what
    // SetPanelSize last stored for it.
    if (moving && m_editor->isVisible())
        m_sizes[sideIndex(Align())] = PanelSize(); // comes back to this size
    m_splitter->setOrientation(align == TEditorAlign::Right ? Qt::Horizontal : Qt::Vertical);
    m_editor->SetEditorAlign(align);
    if (moving) {
        const int known = m_sizes[sideIndex(align)];
        SetPanelSize(known > 0 ? known : defaultSize(align));
    }
}

void TEditorDock::ApplyPlacement(const TEditorPlacement& placement)
{
    SetAlign(placement.align);
    // Applied again after SetAlign, since SetAlign resizes only when the side changes.
    SetPanelSize(placement.size > 0 ? placement.size : defaultSize(placement.align));
}

TEditorPlacement TEditorDock::Placement() const
{
    TEditorPlacement p;
    p.align = Align();
    p.size = PanelSize();
    return p;
}
