#include "uGridWidgets.h"

#include <QScrollBar>

QStyleOptionHeader::SortIndicator GridSortArrow(Qt::SortOrder order)
{
    return order == Qt::AscendingOrder ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
}

// Grouped, right to left or with rows of their own heights: the tree view's
// own way.
bool TGridTree::flatRow(const QModelIndex& index) const
{
    return index.isValid() && index.model() == model() && !index.parent().isValid() && uniformRowHeights()
           && !isRightToLeft() && m_grid->m_rows->GroupLevelCount() == 0;
}

int TGridTree::flatRowHeight() const
{
    indexAt(QPoint(0, 0)); // lays the items out if that is pending, as the tree view would first
    // Every row is an item of the same height, the first row's, in row order.
    return indexRowSizeHint(model()->index(0, 0));
}

QRect TGridTree::visualRect(const QModelIndex& index) const
{
    if (!flatRow(index))
        return QTreeView::visualRect(index);
    if (isColumnHidden(index.column()))
        return QRect();
    const int height = flatRowHeight();
    const int value = verticalScrollBar()->value();
    const int y = verticalScrollMode() == ScrollPerPixel ? index.row() * height - value : (index.row() - value) * height;
    int x = columnViewportPosition(index.column());
    int width = columnWidth(index.column());
    if (index.column() == header()->logicalIndex(treePosition()) && rootIsDecorated()) {
        x += indentation();
        width -= indentation();
    }
    return QRect(x, y, width, height);
}

void TGridTree::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (flatRow(topLeft) && topLeft.row() > 0)
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    else
        QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void TGridTree::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int height = flatRow(index) ? flatRowHeight() : 0;
    if (height <= 0 || verticalScrollMode() != ScrollPerItem || isColumnHidden(index.column())) {
        QTreeView::scrollTo(index, hint);
        return;
    }
    // Down: the row at the top. A row shown at the bottom or in the middle
    // has the rows that fit above it (the middle leans to the top).
    const int row = index.row();
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    const int room = hint == PositionAtCenter ? viewport()->height() / 2 + height - 1 : viewport()->height();
    const int above = room > height ? room / height - 1 : 0;
    if (hint == PositionAtTop || (hint == EnsureVisible && row < top))
        bar->setValue(row);
    else if (hint != EnsureVisible || row >= top + bar->pageStep())
        bar->setValue(std::max(0, row - above));
    // Across: the column's cell whole in view if it fits, else its left edge.
    QScrollBar* across = horizontalScrollBar();
    const int width = viewport()->width();
    const int left = header()->sectionPosition(index.column());
    const int cell = header()->sectionSize(index.column());
    const int offset = header()->offset();
    if (hint == PositionAtCenter)
        across->setValue(left - (width - cell) / 2);
    else if (left < offset || cell > width)
        across->setValue(left);
    else if (left - offset + cell > width)
        across->setValue(left - width + cell);
}
