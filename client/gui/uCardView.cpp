/*
 * Lays out one card per source row in columns that fill the viewport's height top to bottom and
 * then flow sideways, moved only by the horizontal scroll bar. SetSource connects the model's
 * signals so that the current row, the scroll range and the picture cache follow resets, inserts,
 * removals and data changes. SetFields turns field names into columns, and those columns decide
 * the card height. Painting draws the cards in sight from the cache. When a picture is missing,
 * painting starts a zero-interval single-shot timer whose loadSlice reads pictures in 12 ms slices
 * and queues itself again until it has read them all. Cache keys come from cacheKey: a record id
 * while the recordset is active, otherwise the row number.
 */
#include "uCardView.h"
#include "uFollowRecordset.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

// --- TCardView --------------------------------------------------------------

TCardView::TCardView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Columns are sized to the viewport height, so nothing ever scrolls vertically.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    // The cost of each cached pixmap is counted in bytes (see loadPicture), so this caps the cache
    // by memory rather than by entry count.
    m_thumbs.setMaxCost(ThumbnailCache);
    // With a zero interval the single-shot timer runs loadSlice once the events already queued,
    // painting included, have been handled.
    m_loader = new QTimer(this);
    m_loader->setSingleShot(true);
    m_loader->setInterval(0);
    connect(m_loader, &QTimer::timeout, this, [this] { loadSlice(); });
}

TCardView::~TCardView() = default;

void TCardView::SetSource(QAbstractItemModel* source, TDbRecordset* records)
{
    // Connections to a previous source are cut first; otherwise its resets would still remap
    // columns and clear the cache of this view.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    m_records = records;
    // The old keys belong to the old source's rows or records.
    m_thumbs.clear();
    if (source) {
        // A reset or layout change can move columns, so SetFields maps the stored field names
        // again. The current row is dropped when it lies past the new row count.
        auto everything = [this] {
            m_thumbs.clear();
            SetFields(m_nameField, m_imageField);
            if (m_current >= (m_source ? m_source->rowCount() : 0))
                m_current = -1;
            updateScrollBars();
            viewport()->update();
        };
        m_connections << connect(source, &QAbstractItemModel::modelReset, this, everything);
        m_connections << connect(source, &QAbstractItemModel::layoutChanged, this, everything);
        // Keeps the current card on the same record. With current 5, inserting rows 2..3 gives 7,
        // removing 2..3 gives 3, and removing 4..6 gives -1. A current row before first is left
        // alone.
        auto rowsChanged = [this](const QModelIndex&, int first, int last, bool inserted) {
            // Without a recordset, keys are row numbers, so any shift invalidates them all; record
            // ids survive the move.
            if (!m_records)
                m_thumbs.clear(); // cached by row: rows moved
            if (m_current >= first)
                m_current = inserted ? m_current + (last - first + 1) : (m_current > last ? m_current - (last - first + 1) : -1);
            updateScrollBars();
            viewport()->update();
        };
        m_connections << connect(source, &QAbstractItemModel::rowsInserted, this,
                                 [rowsChanged](const QModelIndex& p, int f, int l) { rowsChanged(p, f, l, true); });
        m_connections << connect(source, &QAbstractItemModel::rowsRemoved, this,
                                 [rowsChanged](const QModelIndex& p, int f, int l) { rowsChanged(p, f, l, false); });
        m_connections << connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br) {
            // Only the pictures of the changed rows are read again.
            dropPictures(tl.row(), br.row());
            viewport()->update();
        });
    }
    // Resolves the stored field names against the new source, even when the names are unchanged.
    SetFields(m_nameField, m_imageField);
    updateScrollBars();
    viewport()->update();
}

void TCardView::SetFields(const QString& nameField, const QString& imageField)
{
    m_nameField = nameField;
    m_imageField = imageField;
    // When the active recordset has exactly as many fields as the source has columns, columns are
    // taken to line up with fields. Otherwise the header at UserRole + 1, or the display header
    // when that is null, is compared without case, and the first match wins. An empty name or a
    // missing source gives -1.
    auto columnOf = [this](const QString& field) {
        if (field.isEmpty() || !m_source)
            return -1;
        if (m_records && m_records->Active() && m_source->columnCount() == m_records->FieldCount())
            return m_records->FieldIndex(field);
        for (int col = 0; col < m_source->columnCount(); ++col) {
            QVariant name = m_source->headerData(col, Qt::Horizontal, Qt::UserRole + 1);
            if (name.isNull())
                name = m_source->headerData(col, Qt::Horizontal, Qt::DisplayRole);
            if (name.toString().compare(field, Qt::CaseInsensitive) == 0)
                return col;
        }
        return -1;
    };
    const int image = columnOf(imageField);
    // The picture area does not depend on the name column, so only a change of picture column
    // invalidates the scaled pictures.
    if (image != m_imageColumn)
        m_thumbs.clear();
    m_nameColumn = columnOf(nameField);
    m_imageColumn = image;
    updateScrollBars();
    viewport()->update();
}

void TCardView::SetEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

int TCardView::CardHeight() const
{
    // With a 16 px line: picture only gives 8 + 128 = 136, picture and name 156, name only 28, and
    // neither 24.
    const int line = fontMetrics().height();
    int h = 8;
    if (m_imageColumn >= 0)
        h += 8 * line;
    if (m_nameColumn >= 0)
        h += line + 4;
    return m_imageColumn < 0 && m_nameColumn < 0 ? line + 8 : h;
}

// At least one card per column, even when the viewport is shorter than a card.
int TCardView::RowsPerColumn() const { return std::max(1, viewport()->height() / CardHeight()); }

QRect TCardView::CardRect(int row) const
{
    const int perColumn = RowsPerColumn();
    // With 4 cards per column, row 9 sits in column 2 at position 1, so x = 320 minus the scroll
    // value and y = one card height.
    return QRect((row / perColumn) * CardWidth - horizontalScrollBar()->value(), (row % perColumn) * CardHeight(), CardWidth, CardHeight());
}

int TCardView::CardAt(const QPoint& pos) const
{
    if (!m_source || pos.x() < 0 || pos.y() < 0)
        return -1;
    const int perColumn = RowsPerColumn();
    // A point in the strip below the last whole card of a column hits no card.
    const int r = pos.y() / CardHeight();
    if (r >= perColumn)
        return -1;
    const int row = ((pos.x() + horizontalScrollBar()->value()) / CardWidth) * perColumn + r;
    return row < m_source->rowCount() ? row : -1;
}

// Includes every column that the viewport touches even partly. With scroll 100 and width 400,
// columns 0 to 499 / 160 = 3 are listed. Rows come in ascending order, so loading goes column by
// column.
QList<int> TCardView::CardsInSight() const
{
    QList<int> rows;
    if (!m_source)
        return rows;
    const int n = m_source->rowCount();
    const int perColumn = RowsPerColumn();
    const int x = horizontalScrollBar()->value();
    const int firstColumn = x / CardWidth;
    const int lastColumn = (x + viewport()->width() - 1) / CardWidth;
    for (int c = firstColumn; c <= lastColumn; ++c)
        for (int r = 0; r < perColumn; ++r) {
            const int row = c * perColumn + r;
            if (row < n)
                rows << row;
        }
    return rows;
}

QRect TCardView::pictureRect(const QRect& card) const
{
    // The height of 8 lines matches the 8 lines that CardHeight reserves for a picture.
    return QRect(card.left() + 4, card.top() + 4, card.width() - 8, 8 * fontMetrics().height());
}

void TCardView::updateScrollBars()
{
    const int n = m_source ? m_source->rowCount() : 0;
    const int perColumn = RowsPerColumn();
    // Rounds up: 10 rows at 4 per column need 3 columns, which is 480 px. A 400 px viewport then
    // gets the range 0..80 and a single step of 40 px.
    const int columns = (n + perColumn - 1) / perColumn;
    QScrollBar* bar = horizontalScrollBar();
    bar->setRange(0, std::max(0, columns * CardWidth - viewport()->width()));
    bar->setPageStep(viewport()->width());
    bar->setSingleStep(CardWidth / 4);
}

void TCardView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes the cards per column and so the total width.
    updateScrollBars();
}

// Cards are placed from the bar's value at paint time, so scrolling only needs a repaint.
void TCardView::scrollContentsBy(int, int) { viewport()->update(); }

qint64 TCardView::cacheKey(int row) const
{
    if (m_records && m_records->Active() && row < m_records->RecordCount()) {
        const qint64 id = m_records->RowId(row);
        // A record with no id yet gets the lowest qint64 plus its row: negative, and distinct from
        // row to row.
        return id >= 0 ? id : std::numeric_limits<qint64>::min() + row; // not stored yet
    }
    return row;
}

void TCardView::dropPictures(int first, int last)
{
    for (int r = first; r <= last; ++r)
        m_thumbs.remove(cacheKey(r));
}

// Reads a card's picture and keeps it scaled to the card: JPEG is decoded
// straight at the smaller size.
bool TCardView::loadPicture(int row)
{
    QByteArray bytes;
    try {
        // The same line-up test as in SetFields decides whether the recordset is read directly or
        // the model is read at EditRole.
        if (m_records && m_records->Active() && m_source->columnCount() == m_records->FieldCount())
            bytes = m_records->Value(row, m_imageColumn).toByteArray();
        else
            bytes = m_source->data(m_source->index(row, m_imageColumn), Qt::EditRole).toByteArray();
    } catch (const Exception&) {
        bytes.clear(); // an unreadable picture shows as none
    }
    // Every read is counted, including those that yield no picture.
    ++m_picturesRead;
    // A null pixmap is cached too, so a card without a picture is not read again until its key is
    // dropped.
    auto* pixmap = new QPixmap;
    if (!bytes.isEmpty()) {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // The target is the card's picture area, for example 152 by 8 lines. When the reader knows
        // the size, it decodes straight at the fitted size: 1000x1500 into 152x128 gives 85x128.
        const QSize area = pictureRect(QRect(0, 0, CardWidth, CardHeight())).size();
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(size.scaled(area, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        // Scales afterwards when the reader gave no size or returned a larger image than the area.
        if (!image.isNull())
            *pixmap = QPixmap::fromImage(image.size().width() > area.width() || image.size().height() > area.height()
                                             ? image.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                             : image);
    }
    // Four bytes per pixel, with 85x128 costing 43520. A null pixmap costs 1, because QCache needs
    // a positive cost.
    const int cost = std::max(1, int(pixmap->width()) * pixmap->height() * 4);
    m_thumbs.insert(cacheKey(row), pixmap, cost);
    return !pixmap->isNull();
}

int TCardView::LoadPicturesInSight()
{
    // Nothing to load without a picture column or a source.
    if (m_imageColumn < 0 || !m_source)
        return 0;
    int loaded = 0;
    // Reads synchronously; the count includes rows that turned out to have no picture.
    for (int row : CardsInSight())
        if (!m_thumbs.contains(cacheKey(row))) {
            loadPicture(row);
            ++loaded;
        }
    viewport()->update();
    return loaded;
}

// Loads pictures of cards in sight for a few milliseconds, then lets the
// user interface breathe and continues.
void TCardView::loadSlice()
{
    if (m_imageColumn < 0 || !m_source)
        return;
    QElapsedTimer clock;
    clock.start();
    bool any = false, more = false;
    for (int row : CardsInSight()) {
        if (m_thumbs.contains(cacheKey(row)))
            continue;
        // The clock is checked before each read, so every slice loads at least one picture however
        // slow it is. Past 12 ms the rest is left for the next slice.
        if (clock.elapsed() >= 12) {
            more = true;
            break;
        }
        loadPicture(row);
        any = true;
    }
    // Repaints only when something changed; that paint starts the timer again if cards are still
    // missing.
    if (any)
        viewport()->update();
    if (more)
        m_loader->start();
}

void TCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const int n = m_source ? m_source->rowCount() : 0;
    // An empty or missing source shows the empty text instead of cards.
    if (n == 0) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyText);
        return;
    }
    const QFontMetrics fm = fontMetrics();
    bool missing = false;
    for (int row : CardsInSight()) {
        const QRect card = CardRect(row);
        const bool selected = row == m_current;
        if (selected)
            painter.fillRect(card, palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        if (m_imageColumn >= 0) {
            const QRect area = pictureRect(card);
            // Three cases: a cached picture is drawn, a cached null pixmap gets the placeholder,
            // and no cache entry gets a faint outline while the picture is loaded later.
            if (const QPixmap* pixmap = m_thumbs.object(cacheKey(row))) {
                if (!pixmap->isNull()) {
                    // The size is fitted to the area keeping proportions, so a smaller pixmap is
                    // drawn enlarged and centred.
                    const QSize size = pixmap->size().scaled(area.size(), Qt::KeepAspectRatio);
                    const QRect target(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
                                       size.width(), size.height());
                    painter.drawPixmap(target, *pixmap);
                } else {
                    paintPlaceholder(painter, area, row);
                }
            } else {
                missing = true;
                painter.setPen(palette().color(QPalette::Midlight));
                painter.drawRect(area.adjusted(8, 8, -9, -9));
            }
        }
        if (m_nameColumn >= 0) {
            // One line of name just above the card's bottom edge, under the picture area.
            const QRect name(card.left() + 4, card.bottom() - fm.height() - 5, card.width() - 8, fm.height() + 2);
            const QString text = m_source->data(m_source->index(row, m_nameColumn), Qt::DisplayRole).toString();
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, name.width()));
        }
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = card.adjusted(1, 1, -2, -2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
    // Starts the loader only when it is not already pending, so repeated paints do not reschedule
    // it.
    if (missing && !m_loader->isActive())
        m_loader->start();
}

// A card without a picture shows its name set large on a plain panel, so
// that a view of such cards still reads like a shelf rather than blanks.
void TCardView::paintPlaceholder(QPainter& painter, const QRect& area, int row) const
{
    // Shaped like a cover, so that it lines up with the pictures beside it.
    const QRect space = area.adjusted(8, 8, -9, -9);
    // The panel keeps a width-to-height ratio of PlaceholderWidth to PlaceholderHeight inside the
    // space. A 135x111 space gives 111 * 5 / 7 = 79, so the panel is 79x111, centred.
    QRect panel(0, 0, std::min(space.width(), space.height() * PlaceholderWidth / PlaceholderHeight), space.height());
    panel.moveCenter(space.center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().brush(QPalette::AlternateBase));
    painter.drawRoundedRect(panel, 6, 6);

    const QString name = m_nameColumn >= 0 ? m_source->data(m_source->index(row, m_nameColumn), Qt::DisplayRole).toString() : QString();
    const QString text = name.isEmpty() ? tr("No picture") : name;
    const QRect textArea = panel.adjusted(4, 4, -4, -4);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // As large as fits, between PlaceholderScale and PlaceholderMinScale times
    // the view's own size; a word still longer is cut at the panel.
    QFont large = font();
    large.setBold(true);
    // pointSizeF is not positive for a font set in pixels, so the real point size is taken from
    // QFontInfo.
    const double base = large.pointSizeF() > 0 ? large.pointSizeF() : QFontInfo(large).pointSizeF();
    const double smallest = base * PlaceholderMinScale;
    double size = base * PlaceholderScale;
    large.setPointSizeF(size);
    // Shrinks by half a point until the wrapped text fits or the minimum is reached. A 9 pt base
    // starts at 16.2 and stops at 7.2 at the latest.
    while (size > smallest && !textArea.contains(QFontMetrics(large).boundingRect(textArea, flags, text))) {
        size = std::max(smallest, size - 0.5);
        large.setPointSizeF(size);
    }
    painter.setFont(large);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    // Clips so that a word too long even at the smallest size stays inside the panel.
    painter.setClipRect(textArea);
    painter.drawText(textArea, flags, text);
    painter.restore();
}

void TCardView::setCurrent(int row, bool byUser)
{
    // Setting the same row again neither scrolls nor signals.
    if (row == m_current)
        return;
    m_current = row;
    if (row >= 0)
        ensureVisible(row);
    viewport()->update();
    // Only user moves are reported, and never while SetCurrentSourceRow is applying a row from
    // outside, so a row set from outside is not sent back.
    if (byUser && !m_syncing && row >= 0)
        emit currentSourceRowChanged(row);
}

void TCardView::ensureVisible(int row)
{
    // Scrolls by just enough to show the whole card on the side where it is cut off. QScrollBar
    // clamps the value to its range.
    const QRect card = CardRect(row);
    QScrollBar* bar = horizontalScrollBar();
    if (card.left() < 0)
        bar->setValue(bar->value() + card.left());
    else if (card.right() >= viewport()->width())
        bar->setValue(bar->value() + card.right() - viewport()->width() + 1);
}

void TCardView::SetCurrentSourceRow(int sourceRow)
{
    const int n = m_source ? m_source->rowCount() : 0;
    m_syncing = true;
    // A row outside the source becomes -1, which means no current card.
    setCurrent(sourceRow >= 0 && sourceRow < n ? sourceRow : -1, false);
    m_syncing = false;
}

void TCardView::FollowRecordset(TDbRecordset* records)
{
    // The recordset also becomes the picture source for cacheKey and loadPicture.
    m_records = records;
    followRecordset(this, records, m_follow);
}

void TCardView::mousePressEvent(QMouseEvent* event)
{
    // A click beside the cards keeps the current card but still takes the focus.
    const int row = CardAt(event->position().toPoint());
    if (row >= 0)
        setCurrent(row, true);
    setFocus(Qt::MouseFocusReason);
}

// The release is accepted so that it does not pass to the parent.
void TCardView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void TCardView::keyPressEvent(QKeyEvent* event)
{
    const int n = m_source ? m_source->rowCount() : 0;
    if (n == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int perColumn = RowsPerColumn();
    // A page is the cards of the wholly visible columns: 4 per column in a 400 px viewport gives 2
    // columns, so 8 cards.
    const int page = perColumn * std::max(1, viewport()->width() / CardWidth);
    // Without a current card, moves count from row 0, so Down selects row 1.
    int row = m_current < 0 ? 0 : m_current;
    switch (event->key()) {
    case Qt::Key_Up:
        row -= 1;
        break;
    case Qt::Key_Down:
        row += 1;
        break;
    case Qt::Key_Left:
        row -= perColumn;
        break;
    case Qt::Key_Right:
        row += perColumn;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = n - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Moves past either end stop at the first or last card.
    setCurrent(std::clamp(row, 0, n - 1), true);
}

void TCardView::wheelEvent(QWheelEvent* event)
{
    // Cards flow sideways, so the wheel scrolls sideways.
    QCoreApplication::sendEvent(horizontalScrollBar(), event);
}
