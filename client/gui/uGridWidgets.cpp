#include "uGridWidgets.h"

#include <QScrollBar>

QStyleOptionHeader::SortIndicator GridSortArrow(Qt::SortOrder order)
{
    return order == Qt::AscendingOrder ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
}

QRect TGridTree::visualRect(const QModelIndex& index) const
{
    // Grouped, right to left or with rows of their own heights: the tree
    // view's own way.
    if (!index.isValid() || index.model() != model() || index.parent().isValid() || !uniformRowHeights()
        || isRightToLeft() || m_grid->m_rows->GroupLevelCount() > 0)
        return QTreeView::visualRect(index);
    if (isColumnHidden(index.column()))
        return QRect();
    indexAt(QPoint(0, 0)); // lays the items out if that is pending, as the tree view would first
    // Every row is an item of the same height, the first row's, in row order.
    const int height = indexRowSizeHint(model()->index(0, 0));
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
