#pragma once
// TImportForm: the import dialog. Shows the staged columns of a delimited
// text file or of another database's query (uImportStaging.h) with four sample
// rows, lets the user choose a destination field per column, and on Continue
// appends one record per row (uImportRows.h) and reports the counts.
//
// Calling order: create, LoadTargets, exactly one of LoadFromFile or
// LoadFromDataSet, exec, destroy. A load that fails raises Exception and the
// caller destroys the dialog without showing it. Continue without any
// destination shows "Please select at least on field to import." and the
// dialog stays open; a row that fails shows its message and is skipped.
//
// The connection given must outlive the dialog; so must the query handed to
// LoadFromDataSet while it loads (its rows are copied).
#include "uImportRows.h"
#include "uImportStaging.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QComboBox;
class TDbConnection;

class TImportForm : public QDialog {
    Q_OBJECT
public:
    // The grid columns of Map.
    enum { colFieldID = 0, colFieldDest = 1, colData1 = 2, SampleCount = 4 };

    // newId draws the rec_id of each new record (TDataMod::NewRecordId).
    TImportForm(TDbConnection& conn, std::function<int()> newId, QWidget* parent = nullptr);

    void LoadTargets(const QString& moduleId);
    void LoadFromFile(const QString& path);
    void LoadFromLines(const QStringList& lines);
    void LoadFromDataSet(TImportQuery& query);

    // Fills the grid from the staging; with names, the first row names the
    // columns first (raises as TImportStaging::ApplyFirstRowNames).
    void ShowColumns(bool firstRowHasNames);
    void ShowSamples();

    // The Destination of each grid row, empty for none.
    QStringList Destinations() const;
    QComboBox* DestinationBox(int row) const;
    const TImportStaging& Staging() const { return m_staging; }
    // What Continue imported; all zero until then.
    TImportResult Result() const { return m_result; }

    QLabel* LblInfo = nullptr;
    QTableWidget* Map = nullptr;
    QPushButton* btnFirstRow = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWidgets();
    void afterLoad();
    void setInfo(const QString& countsLine);
    void FirstRowClick();
    void OKClick();
    void ImportRowsWithProgress();
    void showDestinations(const QStringList& destinations);

    TDbConnection& m_conn;
    std::function<int()> m_newId;
    QString m_moduleId;
    QVector<TImportTarget> m_targets;
    TImportStaging m_staging;
    TImportResult m_result;
};
