#include "uGridWidgets.h"

QStyleOptionHeader::SortIndicator GridSortArrow(Qt::SortOrder order)
{
    return order == Qt::AscendingOrder ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
}
