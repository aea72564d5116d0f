#pragma once
// TImportOleDbForm ("Open Database"): chooses the other database to import
// from (its connection text) and, on it, a table or a typed SELECT statement.
// On OK the query is open and the dialog closes with Accepted; the import
// dialog then reads Query(). The query and its connection belong to this
// dialog: destroy it only after the import dialog is done.
//
// Closing in any way writes the connection text to the setting
// "ImportDataSource". Failures to connect or to open the query are shown and
// the dialog stays open. The data module must outlive the dialog.
#include "uImportSource.h"

#include <QComboBox>
#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class TDataMod;

// An editable drop-down that says when its list is about to open.
class TObjectBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void aboutToShowPopup();
};

// The small dialog behind the connection box's ellipsis: a database file
// (Access or SQLite) or an ODBC connection string.
class TConnectionTextForm : public QDialog {
    Q_OBJECT
public:
    explicit TConnectionTextForm(const QString& connectionText, QWidget* parent = nullptr);
    QString ConnectionText() const;

    class QRadioButton* rbFile = nullptr;
    class QRadioButton* rbOdbc = nullptr;
    QLineEdit* txtFile = nullptr;
    QLineEdit* txtOdbc = nullptr;
    QPushButton* btnOK = nullptr;

private:
    void browse();
};

class TImportOleDbForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportOleDbForm(TDataMod& dataMod, QWidget* parent = nullptr);
    ~TImportOleDbForm() override;

    // The open query after OK; null before.
    TImportQuery* Query() const { return m_query.get(); }
    TImportDatabase& Conn() { return m_conn; }

    // Fills the Object list from the connection box's text (what opening
    // the drop-down does).
    void RefreshObjects();
    void done(int result) override;

    QLineEdit* txtConn = nullptr;
    TObjectBox* txtObject = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void createWidgets();
    void EllipsisClick();
    void OKClick();

    TDataMod& m_dataMod;
    TImportDatabase m_conn;
    std::unique_ptr<TImportQuery> m_query; // before m_conn goes
};
