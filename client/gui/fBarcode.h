#pragma once
// TBarcodeForm: the barcode scanner. Takes one code after another in its text
// box (typed, or from a scanner that types the code and presses Enter). Each
// code is looked up by the collection view's ScanBarcode, which appends a
// record filled from the first match; the same code entered again takes
// that record back. Failures show in the bold status line with a beep, and
// the dialog stays ready for the next code.
//
// Works on the collection view given at creation (through TBarcodeTarget,
// which the view implements), which must outlive it.
// Created and shown modally by the command "Barcode...", freed when closed.
// Raises nothing: HandleBarcode catches every failure.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// What the scanner needs of the collection view.
class TBarcodeTarget {
public:
    virtual ~TBarcodeTarget() = default;
    // The collection type scanned into ("Book").
    virtual QString BarcodeModuleId() const = 0;
    // Looks code up and appends a record filled from the first match; false
    // when nothing was found. Raises on failures.
    virtual bool ScanBarcode(const QString& code) = 0;
    virtual QString CurrentRecordName() const = 0;
    // Takes back the record the last scan appended.
    virtual void DeleteScannedRecord() = 0;
};

class TBarcodeForm : public QDialog {
    Q_OBJECT
public:
    // openHelp shows the help topic of the dialog.
    TBarcodeForm(TBarcodeTarget& view, std::function<void()> openHelp, QWidget* owner = nullptr);

    // Runs one entry of the text box (what Enter in it does).
    void HandleBarcode();

    // The last code whose lookup added a record; empty when opened and after
    // a cancellation.
    QString LastBarcode;

    QLabel* lblTitle = nullptr;
    QLabel* lblText = nullptr;
    QLineEdit* txtBarcode = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnDone = nullptr;

private:
    void createWidgets();
    void scan(const QString& code);
    void cancelLast();
    void showFailure(const QString& message);

    TBarcodeTarget& m_view;
    std::function<void()> m_openHelp;
};
