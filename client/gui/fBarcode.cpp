/*
 * Builds the barcode scanner dialog and runs each entry of its text box against the view.
 * HandleBarcode trims and empties the box, then hands the code to scan or cancelLast. scan appends
 * a record through the view's ScanBarcode and remembers the code in LastBarcode. Entering the same
 * code again goes to cancelLast, which deletes that record and forgets the code. Every failure
 * ends in showFailure, which writes the bold status line and beeps.
 */
#include "fBarcode.h"

#include "fData.h"
#include "uMessages.h"
#include "uCatalogueFill.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TBarcodeForm::TBarcodeForm(TBarcodeTarget& view, std::function<void()> openHelp, QWidget* owner)
    : QDialog(owner), m_view(view), m_openHelp(std::move(openHelp))
{
    setObjectName(QStringLiteral("BarcodeForm"));
    setWindowTitle(QString::fromLatin1(TDataMod::ApplicationTitle));
    createWidgets();
    resize(460, 260);
    TDataMod::ApplyFormFonts(this);
    txtBarcode->setFocus();
}

void TBarcodeForm::createWidgets()
{
    lblTitle = new QLabel(m_view.BarcodeModuleId() + tr(" Barcode Scanner"));
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblText = new QLabel(tr("This tool allows you to quickly add records using a barcode scanner. After you scan a barcode, an "
                            "internet search will be performed to fill in data for the new record. If you are typing in barcodes "
                            "manually, you must enter any leading zero digits, however hyphens/dashes can be omitted."));
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);

    txtBarcode = new QLineEdit;
    txtBarcode->setObjectName(QStringLiteral("txtBarcode"));
    txtBarcode->setToolTip(tr("Type or scan the barcode here"));
    txtBarcode->setPlaceholderText(tr("Type or scan the barcode here"));
    lblStatus = new QLabel(tr("Ready..."));
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setFont(bold);

    // Enter belongs to the text box: no button takes it.
    btnHelp = new QPushButton(tr("&Help"));
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    btnDone = new QPushButton(tr("Done"));
    btnDone->setObjectName(QStringLiteral("btnDone"));
    btnDone->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnDone);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblText);
    layout->addWidget(txtBarcode);
    layout->addWidget(lblStatus, 1, Qt::AlignTop | Qt::AlignLeft);
    layout->addLayout(buttons);

    connect(txtBarcode, &QLineEdit::returnPressed, this, &TBarcodeForm::HandleBarcode);
    connect(btnHelp, &QPushButton::clicked, this, [this] { Guarded(this, m_openHelp); });
    connect(btnDone, &QPushButton::clicked, this, &QDialog::reject);
}

void TBarcodeForm::HandleBarcode()
{
    const QString code = txtBarcode->text().trimmed();
    // The box is emptied before the lookup, so the next scan starts on a clean field even when
    // this one fails.
    txtBarcode->clear();
    txtBarcode->setFocus();
    // Example: code A entered once scans, because LastBarcode is empty. Entered a second time it
    // equals LastBarcode, so its record is taken back. A third entry scans again, because
    // cancelLast cleared LastBarcode.
    if (code.isEmpty())
        lblStatus->setText(tr("Please enter a barcode."));
    else if (code != LastBarcode)
        scan(code);
    else
        cancelLast();
}

void TBarcodeForm::scan(const QString& code)
{
    try {
        if (!m_view.ScanBarcode(code)) {
            // Nothing was added, so this code must not take anything back.
            showFailure(NoMatchMessage());
            return;
        }
        // This is set only after a successful append, so a lookup that fails or raises leaves the
        // earlier code as the one a repeat takes back.
        LastBarcode = code;
        lblStatus->setText(tr("Scanned: ") + m_view.CurrentRecordName());
    } catch (const Exception& e) {
        showFailure(e.message());
    } catch (const std::exception& e) {
        showFailure(QString::fromLocal8Bit(e.what()));
    }
}

void TBarcodeForm::cancelLast()
{
    // The name is read before the delete, while the scanned record is still the current one.
    lblStatus->setText(tr("Canceled: ") + m_view.CurrentRecordName());
    // This is cleared before the delete, so even if the delete raises, entering the code again
    // scans it rather than cancelling twice.
    LastBarcode.clear();
    try {
        m_view.DeleteScannedRecord();
    } catch (const Exception& e) {
        showFailure(e.message());
    }
}

void TBarcodeForm::showFailure(const QString& message)
{
    lblStatus->setText(message);
    // This widens the label to the dialog's width minus its left margin taken twice, so a long
    // message wraps across the whole dialog.
    lblStatus->setMinimumWidth(width() - 2 * lblStatus->x());
    QApplication::beep();
}
