#pragma once
// The widgets a TGridView is built of, besides the tree's models: the header
// with its sort arrows and room for the filter row (TGridHeader), the filter
// row's editors (TFilterRow), the tree with its group rows and empty text
// (TGridTree) and the group-by box above it (TGroupByBox). Each works on the
// grid it was made for, as its friend; the grid owns them through Qt's
// parent chain.
#include "uGridView.h"

#include "uGroupModel.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTreeView>

#include <algorithm>
#include <cmath>

// The arrow of a sorted column: pointing up for ascending, as users of
// desktop grids know it (the style's names for the arrows say the opposite).
QStyleOptionHeader::SortIndicator GridSortArrow(Qt::SortOrder order);

// --- TGridHeader ------------------------------------------------------------

// The header: sections as usual, each sorted column with its arrow (and its
// place in the sort sequence when there are several), and below the sections,
// while it is on, the filter row, which the header makes room for.
class TGridHeader : public QHeaderView {
public:
    explicit TGridHeader(TGridView* grid) : QHeaderView(Qt::Horizontal), m_grid(grid) {}

    int SectionsHeight() const { return QHeaderView::sizeHint().height(); }
    int extra = 0; // height of the filter row below the sections

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(s.height() + extra);
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& full, int logical) const override
    {
        QRect rect = full;
        rect.setHeight(SectionsHeight());
        if (!rect.isValid())
            return;
        QStyleOptionHeaderV2 opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logical);
        opt.rect = rect;
        opt.textElideMode = Qt::ElideRight;
        opt.sortIndicator = QStyleOptionHeader::None;
        int place = -1;
        if (const TGridView::Column* c = m_grid->columnOfSection(logical)) {
            place = m_grid->m_cols.SortIndex(c->field);
            if (place >= 0)
                opt.sortIndicator = GridSortArrow(m_grid->m_cols.sort[place].second);
        }
        // Section, label and arrow drawn one by one, so that the place in a
        // sort of several keys gets room of its own beside the arrow.
        painter->save();
        painter->setClipRect(rect);
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        QStyleOptionHeaderV2 label = opt;
        label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
        QFont small = font();
        small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
        const QString number = place >= 0 && m_grid->m_cols.sort.size() > 1 ? QString::number(place + 1) : QString();
        const int numberWidth = number.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(number) + 2;
        label.rect.setRight(label.rect.right() - numberWidth);
        label.text = fontMetrics().elidedText(opt.text, Qt::ElideRight, std::max(0, label.rect.width()));
        if (label.rect.width() > 0)
            style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
        if (opt.sortIndicator != QStyleOptionHeader::None) {
            QStyleOptionHeaderV2 arrow = opt;
            arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &opt, this);
            style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
            if (!number.isEmpty()) {
                painter->setFont(small);
                painter->setPen(palette().color(QPalette::ButtonText));
                painter->drawText(QRect(arrow.rect.left() - numberWidth, rect.top(), numberWidth, rect.height()), Qt::AlignRight | Qt::AlignVCenter, number);
            }
        }
        painter->restore();
    }

private:
    TGridView* m_grid;
};

// --- TFilterRow -------------------------------------------------------------

// One line edit per shown column, under its header section; typing applies
// at once.
class TFilterRow : public QWidget {
public:
    explicit TFilterRow(TGridView* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
    }

    QHash<QString, QLineEdit*> editors; // by field, lower case

    int rowHeight() const { return QLineEdit().sizeHint().height(); }

    QLineEdit* editor(const QString& field)
    {
        QLineEdit*& e = editors[field.toLower()];
        if (!e) {
            e = new QLineEdit(this);
            e->setFrame(true);
            e->setClearButtonEnabled(false);
            QObject::connect(e, &QLineEdit::textEdited, m_grid, [this, field](const QString& text) { m_grid->SetFilterText(field, text); });
        }
        return e;
    }

    void reposition()
    {
        QHeaderView* header = m_grid->m_header;
        if (isHidden())
            return;
        setGeometry(0, header->height() - height(), header->width(), height());
        for (auto it = editors.begin(); it != editors.end(); ++it) {
            const TGridView::Column* c = m_grid->m_cols.Find(it.key());
            const int logical = c && c->modelColumn >= 0 ? TGroupModel::ViewColumn(c->modelColumn) : -1;
            if (logical < 0 || logical >= header->count() || header->isSectionHidden(logical)) {
                it.value()->hide();
                continue;
            }
            it.value()->setGeometry(header->sectionViewportPosition(logical), 0, header->sectionSize(logical), height());
            it.value()->show();
        }
    }

private:
    TGridView* m_grid;
};

// --- TGridTree --------------------------------------------------------------

// The rows: group rows drawn across the whole width, the text for an empty
// grid, and the mouse wheel moving the focus.
class TGridTree : public QTreeView {
public:
    explicit TGridTree(TGridView* grid) : QTreeView(grid), m_grid(grid) {}

    QString emptyText;
    void relayout() { updateGeometries(); }

    // A record's rectangle, worked out from its row when the grid is not
    // grouped. The tree view finds an item by walking its list of items from
    // the one it found last: with a million rows, the rectangles of a
    // selection or of the current record that moved far away (after a sort)
    // cost a walk over all of them, several times for one click.
    QRect visualRect(const QModelIndex& index) const override;
    // Scrolls to a record the same way, one row per step, for the same
    // reason: the current record is scrolled to after every sort.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // A changed record below the first row: rows of one height without
    // children leave the tree view nothing to refresh of its items, so it is
    // not made to find the item (the current record's marker moves after
    // every sort).
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = QList<int>()) override;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TGroupModel* groups = m_grid->m_groupModel;
        if (!groups->IsGroup(index)) {
            QTreeView::drawRow(painter, option, index);
            return;
        }
        const int level = groups->GroupLevel(index);
        const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent());
        const QRect row = option.rect;
        painter->save();
        painter->fillRect(row, selected ? palette().brush(QPalette::Highlight) : palette().brush(QPalette::AlternateBase));
        const int left = header()->sectionViewportPosition(TGroupModel::IndicatorColumn);
        drawBranches(painter, QRect(left, row.top(), indentation() * (level + 1), row.height()), index);
        QFont bold = font();
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect text(left + indentation() * (level + 1) + 4, row.top(), row.right() - left - indentation() * (level + 1) - 4, row.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, groups->GroupText(index));
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(row.bottomLeft(), row.bottomRight());
        if (currentIndex().isValid() && currentIndex().row() == index.row() && currentIndex().parent() == index.parent() && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = row.adjusted(0, 0, -1, -1);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
        }
        painter->restore();
    }

    void paintEvent(QPaintEvent* event) override
    {
        QTreeView::paintEvent(event);
        if (!model() || model()->rowCount() > 0 || emptyText.isEmpty())
            return;
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyText);
    }

    // One notch moves the focus one row instead of scrolling.
    void wheelEvent(QWheelEvent* event) override
    {
        const int delta = event->angleDelta().y();
        if (delta == 0) {
            QTreeView::wheelEvent(event);
            return;
        }
        if ((m_wheel > 0) != (delta > 0))
            m_wheel = 0;
        m_wheel += delta;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        while (std::abs(m_wheel) >= 120) {
            m_grid->WheelStep(m_wheel < 0, shift);
            m_wheel += m_wheel < 0 ? 120 : -120;
        }
        event->accept();
    }

    void updateGeometries() override
    {
        QTreeView::updateGeometries();
        m_grid->m_filterRow->reposition();
    }

    void scrollContentsBy(int dx, int dy) override
    {
        QTreeView::scrollContentsBy(dx, dy);
        if (dx)
            m_grid->m_filterRow->reposition();
    }

private:
    // Whether index is a record of the flat rows the two above work out.
    bool flatRow(const QModelIndex& index) const;
    // The height of every row there; lays the items out first if pending.
    int flatRowHeight() const;

    TGridView* m_grid;
    int m_wheel = 0;
};

// --- TGroupByBox ------------------------------------------------------------

// The group-by box: a chip per grouping level, left to right. A header
// section dropped on it groups by that column; a chip dragged along the box
// changes its level, dragged out of it ungroups; a click on a chip reverses
// that level's order.
class TGroupByBox : public QWidget {
public:
    static constexpr const char* Hint = "Drag a column header here to group by that column";
    explicit TGroupByBox(TGridView* grid) : QWidget(grid), m_grid(grid)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Dark);
        setMinimumHeight(sizeHint().height());
    }

    int dropX = -1; // where a header section being dragged would go; -1: none

    QSize sizeHint() const override { return QSize(200, fontMetrics().height() * 2 + 12); }

    QVector<QRect> chipRects() const
    {
        QVector<QRect> rects;
        const QFontMetrics fm = fontMetrics();
        int x = 8;
        const int h = fm.height() + 8;
        for (const QString& field : m_grid->m_cols.groups) {
            const int w = fm.horizontalAdvance(m_grid->ColumnCaption(field)) + 34;
            rects << QRect(x, (height() - h) / 2, w, h);
            x += w + 10;
        }
        return rects;
    }

    // The level a drop at x takes.
    int levelAt(int x) const
    {
        const QVector<QRect> rects = chipRects();
        for (int i = 0; i < rects.size(); ++i)
            if (x < rects[i].center().x())
                return i;
        return rects.size();
    }

    void setDropX(int x)
    {
        if (x != dropX) {
            dropX = x;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QVector<QRect> rects = chipRects();
        if (rects.isEmpty()) {
            painter.setPen(palette().color(QPalette::BrightText));
            painter.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(Hint));
        }
        for (int i = 0; i < rects.size(); ++i) {
            const QString field = m_grid->m_cols.groups[i];
            QStyleOptionHeader opt;
            opt.initFrom(this);
            opt.state |= QStyle::State_Horizontal | QStyle::State_Raised;
            opt.orientation = Qt::Horizontal;
            opt.rect = rects[i];
            opt.text = m_grid->ColumnCaption(field);
            opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            opt.position = QStyleOptionHeader::OnlyOneSection;
            opt.sortIndicator = GridSortArrow(m_grid->m_cols.GroupOrder(field));
            if (i == m_pressed && m_dragging)
                opt.state |= QStyle::State_Sunken;
            style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
            if (i > 0) {
                painter.setPen(palette().color(QPalette::BrightText));
                const int y = rects[i].center().y();
                painter.drawLine(rects[i - 1].right() + 1, y, rects[i].left() - 1, y);
            }
        }
        if (dropX >= 0) {
            // Where the dragged column would land.
            const int level = levelAt(dropX);
            const int x = level < rects.size() ? rects[level].left() - 5 : (rects.isEmpty() ? 8 : rects.last().right() + 5);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
            painter.drawLine(x, 4, x, height() - 4);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = -1;
        m_dragging = false;
        if (event->button() != Qt::LeftButton)
            return;
        const QVector<QRect> rects = chipRects();
        for (int i = 0; i < rects.size(); ++i)
            if (rects[i].contains(event->position().toPoint()))
                m_pressed = i;
        m_pressPos = event->position().toPoint();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_pressed < 0)
            return;
        if (!m_dragging && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
            m_dragging = true;
        if (m_dragging)
            setDropX(rect().contains(event->position().toPoint()) ? event->position().toPoint().x() : -1);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const int pressed = m_pressed;
        const bool dragging = m_dragging;
        m_pressed = -1;
        m_dragging = false;
        setDropX(-1);
        if (pressed < 0 || pressed >= m_grid->m_cols.groups.size() || event->button() != Qt::LeftButton)
            return;
        const QString field = m_grid->m_cols.groups[pressed];
        const QPoint pos = event->position().toPoint();
        if (!dragging) {
            m_grid->SortBy(field, m_grid->m_cols.GroupOrder(field) == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder, true);
            return;
        }
        if (rect().contains(pos)) {
            int level = levelAt(pos.x());
            if (level > pressed)
                --level;
            m_grid->GroupBy(field, level);
            return;
        }
        // Out of the box: ungrouped, shown again where it was dropped on the header.
        QHeaderView* header = m_grid->m_header;
        const QPoint onHeader = header->viewport()->mapFromGlobal(event->globalPosition().toPoint());
        int position = -1;
        if (header->viewport()->rect().contains(onHeader)) {
            const int logical = header->logicalIndexAt(onHeader.x());
            if (const TGridView::Column* c = m_grid->columnOfSection(logical))
                position = m_grid->m_cols.IndexOf(c->field);
        }
        m_grid->Ungroup(field, position);
    }

private:
    TGridView* m_grid;
    int m_pressed = -1;
    bool m_dragging = false;
    QPoint m_pressPos;
};
