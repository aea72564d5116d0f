/*
 * Runs the import dialog. A load call fills the staging from a file, from lines or from a query,
 * and afterLoad then lists the staged columns in the Map grid. Each column gets a Destination
 * drop-down and up to four sample rows. Grid row c always shows staged column c, and Destinations
 * relies on that index to pair each column with its target. Continue asks the user to confirm the
 * number of mapped fields, then appends the rows with a progress window, keeps the counts in
 * m_result and accepts after the summary.
 */
#include "fImport.h"

#include "fData.h"
#include "uMessages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Only the drop-down lists of Destination take input.
QTableWidgetItem* readOnlyCell(const QString& text)
{
    // Leaving out ItemIsEditable keeps the cell selectable but not editable. The grey colour is
    // applied only when a data module instance exists.
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (TDataMod* dm = TDataMod::Instance())
        item->setForeground(dm->StyleDisabled);
    return item;
}

QString sampleText(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    // Binary values show only their size; for example, a 2048-byte value shows "(2048 bytes)".
    if (value.typeId() == QMetaType::QByteArray)
        return QObject::tr("(%1 bytes)").arg(value.toByteArray().size());
    return value.toString();
}

} // namespace

TImportForm::TImportForm(TDbConnection& conn, std::function<int()> newId, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_newId(std::move(newId))
{
    setObjectName(QStringLiteral("ImportForm"));
    setWindowTitle(TDataMod::ApplicationTitle);
    createWidgets();
    TDataMod::ApplyFormFonts(this);
}

void TImportForm::createWidgets()
{
    LblInfo = new QLabel(this);
    LblInfo->setObjectName(QStringLiteral("LblInfo"));
    LblInfo->setTextFormat(Qt::PlainText);

    // The columns are Source, Destination and then SampleCount sample columns starting at
    // colData1, so 2 + 4 = 6 in all.
    Map = new QTableWidget(0, colData1 + SampleCount, this);
    Map->setObjectName(QStringLiteral("Map"));
    QStringList captions{tr("Source"), tr("Destination")};
    for (int j = 1; j <= SampleCount; ++j)
        captions << tr("Sample %1").arg(j);
    Map->setHorizontalHeaderLabels(captions);
    Map->verticalHeader()->hide();
    Map->setSortingEnabled(false);
    Map->horizontalHeader()->setSectionsMovable(false);
    Map->setColumnWidth(colFieldID, 140);
    Map->setColumnWidth(colFieldDest, 150);

    auto* hint = new QLabel(tr("Please select a destination for each field you want to import."), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    btnFirstRow = new QPushButton(tr("First Row Has Field Names"), this);
    btnFirstRow->setObjectName(QStringLiteral("btnFirstRow"));
    btnOK = new QPushButton(tr("Continue"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnFirstRow, &QPushButton::clicked, this, [this] { Guarded(this, [this] { FirstRowClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Guarded(this, [this] { OKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFirstRow);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* body = new QVBoxLayout(this);
    body->addWidget(LblInfo);
    body->addWidget(Map, 1);
    body->addWidget(hint);
    body->addLayout(buttons);
    resize(720, 420);
}

void TImportForm::LoadTargets(const QString& moduleId)
{
    m_moduleId = moduleId;
    m_targets = ::LoadTargets(m_conn, moduleId);
}

void TImportForm::LoadFromFile(const QString& path)
{
    const TWaitCursor wait;
    m_staging.LoadFromFile(path);
    afterLoad();
}

void TImportForm::LoadFromLines(const QStringList& lines)
{
    const TWaitCursor wait;
    m_staging.LoadFromLines(lines);
    afterLoad();
}

void TImportForm::LoadFromDataSet(TImportQuery& query)
{
    btnFirstRow->hide();
    const TWaitCursor wait;
    m_staging.LoadFromQuery(query);
    afterLoad();
}

void TImportForm::afterLoad()
{
    setInfo(QString());
    ShowColumns(false);
    ShowSamples();
}

void TImportForm::setInfo(const QString& countsLine)
{
    LblInfo->setText(m_staging.Source() + QLatin1Char('\n') + countsLine);
}

void TImportForm::ShowColumns(bool firstRowHasNames)
{
    // With no staged rows nothing is shown, and the info label keeps only the source line that
    // afterLoad wrote.
    if (m_staging.RowCount() == 0)
        return;
    if (firstRowHasNames)
        m_staging.ApplyFirstRowNames();
    // The current choices are read before the grid is resized and are handed to AutoDestinations,
    // which can take into account what the user already picked.
    const QStringList kept = Destinations();
    const QStringList targetNames = TargetNames(m_targets);
    Map->setRowCount(m_staging.ColumnCount());
    for (int c = 0; c < m_staging.ColumnCount(); ++c) {
        Map->setItem(c, colFieldID, readOnlyCell(QStringLiteral("%1: %2").arg(c + 1).arg(m_staging.Columns()[c].name)));
        // A box is created only for a row that has none, so a second call reuses the existing
        // boxes and installs the filter on each box once.
        if (!DestinationBox(c)) {
            auto* box = new QComboBox(Map);
            box->setObjectName(QStringLiteral("Destination%1").arg(c + 1));
            box->addItem(QString());
            box->addItems(targetNames);
            box->setMaxVisibleItems(15);
            // The filter lets Delete reset the box to its blank first entry.
            box->installEventFilter(this);
            Map->setCellWidget(c, colFieldDest, box);
        }
    }
    showDestinations(AutoDestinations(m_staging.Columns(), targetNames, kept));
    setInfo(m_staging.CountsText());
}

void TImportForm::showDestinations(const QStringList& destinations)
{
    // findText gives -1 for a name that is not listed, and max turns that into 0, the blank entry
    // meaning no destination. MatchFixedString compares without regard to case.
    for (int c = 0; c < destinations.size(); ++c)
        if (QComboBox* box = DestinationBox(c))
            box->setCurrentIndex(std::max(0, box->findText(destinations[c], Qt::MatchFixedString)));
}

void TImportForm::ShowSamples()
{
    for (int j = 0; j < SampleCount; ++j) {
        // The sample headers become Row 1 to Row 4, replacing the Sample captions set in
        // createWidgets.
        Map->setHorizontalHeaderItem(colData1 + j, new QTableWidgetItem(tr("Row %1").arg(j + 1)));
        // Rows beyond the staged count get empty cells; for example, a two-row file leaves Row 3
        // and Row 4 blank.
        for (int c = 0; c < Map->rowCount(); ++c)
            Map->setItem(c, colData1 + j, readOnlyCell(j < m_staging.RowCount() ? sampleText(m_staging.Value(j, c)) : QString()));
    }
}

QComboBox* TImportForm::DestinationBox(int row) const { return qobject_cast<QComboBox*>(Map->cellWidget(row, colFieldDest)); }

QStringList TImportForm::Destinations() const
{
    QStringList destinations;
    for (int c = 0; c < Map->rowCount(); ++c)
        destinations << (DestinationBox(c) ? DestinationBox(c)->currentText() : QString());
    return destinations;
}

bool TImportForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QComboBox*>(watched);
    // Only the Destination boxes carry this filter. Delete is consumed after the reset, and every
    // other key passes on to the box.
    if (box && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        box->setCurrentIndex(0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TImportForm::FirstRowClick()
{
    ShowColumns(true);
    ShowSamples();
    // The button is disabled after one use, so names are not taken from the first row a second
    // time.
    btnFirstRow->setEnabled(false);
}

void TImportForm::OKClick()
{
    TMessage question;
    question.icon = QMessageBox::Question;
    question.title = QString::fromLatin1(TDataMod::ApplicationTitle);
    question.text = tr("You have selected %1 fields to import.").arg(MappedCount(Destinations()));
    question.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    question.defaultButton = QMessageBox::Ok;
    if (ShowMessage(this, question) != QMessageBox::Ok)
        return;
    ImportRowsWithProgress();
}

void TImportForm::ImportRowsWithProgress()
{
    const TWaitCursor wait;
    QProgressDialog progress(tr("Importing records..."), tr("Cancel"), 0, m_staging.RowCount(), this);
    progress.setObjectName(QStringLiteral("ImportProgress"));
    progress.setWindowTitle(TDataMod::ApplicationTitle);
    progress.setWindowModality(Qt::WindowModal);
    // The window appears only when the import lasts over half a second. With auto reset off, it
    // keeps its value when the last row is reached.
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    TImportCallbacks callbacks;
    callbacks.skipped = [this](int, const QString& message) {
        TMessage m;
        m.title = QString::fromLatin1(TDataMod::ApplicationTitle);
        m.text = message;
        ShowMessage(this, m);
    };
    // This answers false once Cancel was pressed. The total is ignored because the range was
    // already set from RowCount.
    callbacks.progress = [&progress](int done, int) {
        progress.setValue(done);
        return !progress.wasCanceled();
    };
    m_result = ImportRows(m_conn, m_moduleId, m_targets, m_staging, Destinations(), m_newId, callbacks);
    progress.close();

    TMessage summary;
    summary.icon = QMessageBox::Information;
    summary.title = QString::fromLatin1(TDataMod::ApplicationTitle);
    summary.text = tr("%1 records imported, %2 records skipped").arg(m_result.imported).arg(m_result.skipped);
    // Example: with 100 rows, 40 imported and 5 skipped before the cancel, the summary reports 55
    // rows not read.
    if (m_result.cancelled)
        summary.text += tr("\nThe import was cancelled; %1 rows were not read.").arg(m_staging.RowCount() - m_result.imported - m_result.skipped);
    ShowMessage(this, summary);
    // The dialog accepts after any import, cancelled or not, so the caller reads Result to learn
    // what happened.
    accept();
}
