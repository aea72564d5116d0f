#pragma once
// TCardView, the collection view's card view (RecIV): one 160-pixel card per
// record, flowing top to bottom and then into the next column, showing the
// record's picture and name; only the cards in sight load their pictures.
// The other view of the same records is TGridView (uGridView.h).
//
// It shows a source model whose rows are the records (TRecordModel over
// RecData); given the recordset too, it reads pictures from it directly, and
// FollowRecordset keeps its focused record and the recordset's current record
// together. It never owns the source or the recordset; both are held weakly
// (a source or recordset deleted first leaves the view with none). The
// scaled pictures it caches are its own.
//
// Failures: nothing raises; a picture that cannot be read shows as none. A
// move of the current record that the recordset refuses (a pending edit it
// cannot store) is reported by errorOccurred, and the focus goes back to the
// record being edited.
#include "uDbEngine.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QCache>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QPainter;
class QTimer;

// The card view. Cards are CardWidth wide with no gap, as many to a column as
// fit the height, columns scrolling sideways. A card shows the picture (the
// JPEG scaled to fit, keeping its proportions; a card without one shows its
// name set large in its place) over one line of name.
// Pictures of cards in sight are read and scaled in small time slices after
// painting, so scrolling never waits for them; scaled pictures are kept in a
// cache by record id (ThumbnailCache), and a stored change of a record drops
// its picture.
class TCardView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int CardWidth = 160;

    explicit TCardView(QWidget* parent = nullptr);
    ~TCardView() override;

    // source: rows are records. records, when given, is the recordset behind
    // source; pictures are then read with its Value and cached by record id.
    void SetSource(QAbstractItemModel* source, TDbRecordset* records = nullptr);
    // The columns of the card's caption and picture, by field name (empty: none).
    void SetFields(const QString& nameField, const QString& imageField);

    int CurrentSourceRow() const { return m_current; }
    void SetCurrentSourceRow(int sourceRow);
    void FollowRecordset(TDbRecordset* records);
    void SetEmptyText(const QString& text);

    // Layout, in viewport coordinates.
    int CardHeight() const;
    int RowsPerColumn() const;
    QRect CardRect(int row) const;
    int CardAt(const QPoint& pos) const; // -1 when none
    QList<int> CardsInSight() const;

    // Reads and scales the pictures of the cards in sight that are not cached
    // yet, all at once (painting does this in slices); returns how many.
    int LoadPicturesInSight();
    int CachedPictureCount() const { return m_thumbs.count(); }
    int PicturesRead() const { return m_picturesRead; } // reads since creation
    static constexpr int ThumbnailCache = 48 * 1024 * 1024; // bytes of scaled pictures kept

signals:
    void currentSourceRowChanged(int sourceRow);
    void errorOccurred(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QRect pictureRect(const QRect& card) const;
    void paintPlaceholder(QPainter& painter, const QRect& area, int row) const;
    static constexpr double PlaceholderScale = 1.8;    // the name on a card without picture, at most,
    static constexpr double PlaceholderMinScale = 0.8; // and at least, times the view's font size
    static constexpr int PlaceholderWidth = 5;      // its panel's proportions, those of
    static constexpr int PlaceholderHeight = 7;     // a typical cover
    void updateScrollBars();
    void setCurrent(int row, bool byUser);
    void ensureVisible(int row);
    qint64 cacheKey(int row) const;
    bool loadPicture(int row);
    void loadSlice();
    void dropPictures(int first, int last);

    QPointer<QAbstractItemModel> m_source;
    QPointer<TDbRecordset> m_records;
    QList<QMetaObject::Connection> m_connections;
    QString m_nameField, m_imageField;
    int m_nameColumn = -1, m_imageColumn = -1;
    int m_current = -1;
    QString m_emptyText;
    QCache<qint64, QPixmap> m_thumbs; // scaled pictures (a null pixmap: no picture)
    QTimer* m_loader = nullptr;
    int m_picturesRead = 0;
    bool m_syncing = false;
    QList<QMetaObject::Connection> m_follow;
};
