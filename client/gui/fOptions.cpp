/*
 * The Options dialog, with a General tab of two check boxes and a Catalogue tab that chooses where
 * books are looked up and which catalogue hosts to use. The caller fills the Catalogue tab with
 * SetCatalogue before exec() and reads it back through Catalogue() afterwards. This code neither
 * sets nor reads the General check boxes.
 */
#include "fOptions.h"

#include "fData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TOptionsForm::TOptionsForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(tr("Options"));

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));

    auto* general = new QWidget;
    chkTabbedEditor = new QCheckBox(tr("Use tabbed editor. If this is disabled all fields will appear on a single tab with a scrollbar."), general);
    chkTabbedEditor->setObjectName(QStringLiteral("chkTabbedEditor"));
    chkWheelScrolls = new QCheckBox(tr("Mouse wheel scrolls through individual records."), general);
    chkWheelScrolls->setObjectName(QStringLiteral("chkWheelScrolls"));
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(chkTabbedEditor);
    generalLayout->addWidget(chkWheelScrolls);
    generalLayout->addStretch(1);
    Pager->addTab(general, tr("General"));
    Pager->addTab(createCataloguePage(), tr("Catalogue"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pager);
    // The size is fixed, so the dialog cannot be resized.
    setFixedSize(634, 526);
    // This runs after every widget exists, so all of them get the form fonts.
    TDataMod::ApplyFormFonts(this);
}

QWidget* TOptionsForm::createCataloguePage()
{
    auto* page = new QWidget;
    cbxBookSource = new QComboBox(page);
    cbxBookSource->setObjectName(QStringLiteral("cbxBookSource"));
    // Each item's data holds the source enum as an int, which lets findData and currentData map
    // between items and TCatalogueSource.
    cbxBookSource->addItem(tr("Open Library"), int(TCatalogueSource::OpenLibrary));
    cbxBookSource->addItem(tr("Product catalogue service"), int(TCatalogueSource::Catalogue));
    txtCatalogueHost = new QLineEdit(page);
    txtCatalogueHost->setObjectName(QStringLiteral("txtCatalogueHost"));
    // The placeholder shows the default host; an empty box means that default, as the note says.
    txtCatalogueHost->setPlaceholderText(QString::fromLatin1(TAmazonSearch::DefaultHost));
    txtCatalogueHostCA = new QLineEdit(page);
    txtCatalogueHostCA->setObjectName(QStringLiteral("txtCatalogueHostCA"));
    txtCatalogueHostCA->setPlaceholderText(QString::fromLatin1(TAmazonSearch::DefaultHostCA));
    auto* note = new QLabel(tr("Movies and games are always looked up in the product catalogue service. "
                               "Give its host name (with an optional :port) to use a compatible service; "
                               "leave the boxes empty for the program's own."),
                            page);
    note->setWordWrap(true);

    auto* layout = new QFormLayout(page);
    layout->addRow(tr("Look up books in:"), cbxBookSource);
    layout->addRow(note);
    layout->addRow(tr("Catalogue host:"), txtCatalogueHost);
    layout->addRow(tr("Second (Canadian) host:"), txtCatalogueHostCA);
    return page;
}

void TOptionsForm::SetCatalogue(const TCatalogueSettings& settings)
{
    // A source with no matching item gives index -1 and leaves the box without a selection.
    cbxBookSource->setCurrentIndex(cbxBookSource->findData(int(settings.bookSource)));
    txtCatalogueHost->setText(settings.host);
    txtCatalogueHostCA->setText(settings.hostCA);
}

TCatalogueSettings TOptionsForm::Catalogue() const
{
    TCatalogueSettings settings;
    settings.bookSource = TCatalogueSource(cbxBookSource->currentData().toInt());
    // Trimming means a box holding only spaces is returned as empty, so the default host applies.
    settings.host = txtCatalogueHost->text().trimmed();
    settings.hostCA = txtCatalogueHostCA->text().trimmed();
    return settings;
}
