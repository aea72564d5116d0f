#pragma once
// TRecordModel: the item model over a collection view's record data set
// (RecData, a TDbRecordset). The grid, the card view and the record editor all
// look at the records through it, so the record focused in the grid is the
// record in the editor.
//
// Rows are the recordset's rows in its order, columns its columns in its
// order. The model follows every change of the recordset (rows appended,
// stored, cancelled and deleted, a re-read) through the recordset's signals;
// it holds no copy of the data. Proxy models (sorting, filtering, grouping)
// may be stacked on top; the recordset's current row stays the one truth.
//
// Roles:
//   Qt::DisplayRole   text for a cell: dates in the locale's short form,
//                     numbers right-aligned, yes/no columns as no text,
//                     pictures as no text (they are not read for display);
//                     a column the recordset reads late is fetched by blocks
//                     of rows as cells are shown (views ask for hidden
//                     columns too, so a whole column is read only when it is
//                     sorted, grouped or filtered);
//   Qt::EditRole      the value as the recordset holds it (a picture is read
//                     from the file when asked for here);
//   Qt::CheckStateRole yes/no columns (null shows unchecked);
//   FieldNameRole     (header) the column's field name;
//   ColumnKindRole    (header and cells) the ColumnKind as int.
// The vertical header is the row indicator: the current row is marked, and
// its mark tells whether it is being edited or inserted.
//
// Ownership: the model neither owns the recordset nor outlives it. It installs
// ApplyStoreRules as the recordset's BeforePost hook and removes it again when
// it is destroyed.
//
// Failures: setData never raises. A value the recordset refuses (text that is
// not a number, a store the database refuses when moving to another row)
// makes setData return false and emit errorOccurred with the message.
#include "uDbEngine.h"

#include <QAbstractTableModel>
#include <QHash>

class TRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { FieldNameRole = Qt::UserRole + 1, ColumnKindRole };

    explicit TRecordModel(TDbRecordset& records, QObject* parent = nullptr);
    ~TRecordModel() override;

    TDbRecordset& Records() const { return m_records; }

    // The rules for every store of a record: rec_dirty becomes Yes, and every
    // column whose value as text is empty is set to null, so that no empty
    // text, cleared date or number reaches the database.
    static void ApplyStoreRules(TDbRecordset& records);

    // The text a cell shows for a value of a column kind (see Roles).
    static QString DisplayText(const QVariant& value, ColumnKind kind);

    // The column of a field, ignoring case; -1 when absent.
    int ColumnOf(const QString& fieldName) const { return m_records.FieldIndex(fieldName); }
    QString LastError() const { return m_lastError; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Captions of the horizontal header are kept by field name, so they survive
    // a re-read of the records.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void errorOccurred(const QString& message);

private:
    void onRowChanged(int row);
    void onCurrentChanged(int row);
    void markIndicator(int row);
    bool validCell(const QModelIndex& index) const;
    ColumnKind kindOf(int column) const { return m_records.Column(column).type.kind; }
    bool fail(const QString& message);

    TDbRecordset& m_records;
    QHash<QString, QString> m_captions; // field name in lower case -> caption
    int m_indicatorRow = -1;            // row whose indicator is drawn now
    QString m_lastError;
};
