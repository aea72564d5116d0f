/*
 * Backs the "Open Database" import choice. The user types a connection text or builds it in
 * TConnectionTextForm from a database file or an ODBC string. They then pick a table in the object
 * box or type a SELECT into it. Opening the box's list reconnects and refills it with the
 * connection's tables. OK connects again and opens the chosen object as a query. The connection
 * text is written to the configuration under ImportDataSource whenever the dialog closes, and is
 * read back when the next one opens.
 */
#include "fImportOleDb.h"

#include "fData.h"
#include "uMessages.h"

#include <QAction>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const char* const ImportDataSourceSetting = "ImportDataSource";
}

void TObjectBox::showPopup()
{
    // The signal is emitted before the list opens, so a slot connected to it directly can refill
    // the items that the popup then shows.
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

// --- the connection text builder ---------------------------------------------------------

TConnectionTextForm::TConnectionTextForm(const QString& connectionText, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectionTextForm"));
    setWindowTitle(tr("Data Source"));
    rbFile = new QRadioButton(tr("Database file (Access or SQLite)"), this);
    rbFile->setObjectName(QStringLiteral("rbFile"));
    rbOdbc = new QRadioButton(tr("ODBC connection string (DSN=...; or Driver={...};...)"), this);
    rbOdbc->setObjectName(QStringLiteral("rbOdbc"));
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    QAction* pick = txtFile->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    connect(pick, &QAction::triggered, this, &TConnectionTextForm::browse);
    txtOdbc = new QLineEdit(this);
    txtOdbc->setObjectName(QStringLiteral("txtOdbc"));
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const TConnectionString parsed = TConnectionString::Parse(connectionText);
    // An empty text, or one whose parse yields a data source, counts as a file. Anything else is
    // treated as an ODBC string and shown whole in its own box.
    const bool file = connectionText.isEmpty() || !parsed.dataSource.isEmpty();
    (file ? rbFile : rbOdbc)->setChecked(true);
    (file ? txtFile : txtOdbc)->setText(file ? parsed.dataSource : connectionText);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    auto* body = new QVBoxLayout(this);
    body->addWidget(rbFile);
    body->addWidget(txtFile);
    body->addWidget(rbOdbc);
    body->addWidget(txtOdbc);
    body->addLayout(buttons);
    resize(480, sizeHint().height());
    TDataMod::ApplyFormFonts(this);
}

void TConnectionTextForm::browse()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Database file"), txtFile->text(),
                                                      tr("Databases (*.mdb *.accdb *.db *.sqlite *.sqlite3);;All files (*)"));
    if (!file.isEmpty()) {
        txtFile->setText(file);
        // Picking a file also switches the choice to file, so ConnectionText uses the picked path.
        rbFile->setChecked(true);
    }
}

QString TConnectionTextForm::ConnectionText() const
{
    // A file path is wrapped by JetConnectionText; an ODBC string is passed on as typed, only
    // trimmed.
    return rbFile->isChecked() ? JetConnectionText(txtFile->text().trimmed()) : txtOdbc->text().trimmed();
}

// --- the dialog ------------------------------------------------------------------------

TImportOleDbForm::TImportOleDbForm(TDataMod& dataMod, QWidget* parent) : QDialog(parent), m_dataMod(dataMod)
{
    setObjectName(QStringLiteral("ImportOleDbForm"));
    setWindowTitle(tr("Open Database"));
    createWidgets();
    TDataMod::ApplyFormFonts(this);
    // The box starts from the connection text used last, or empty when none was stored.
    txtConn->setText(m_dataMod.Config().ReadString(QLatin1String(ImportDataSourceSetting), QString()));
}

TImportOleDbForm::~TImportOleDbForm() = default;

void TImportOleDbForm::createWidgets()
{
    txtConn = new QLineEdit(this);
    txtConn->setObjectName(QStringLiteral("txtConn"));
    txtConn->setMinimumWidth(420);
    QAction* ellipsis = txtConn->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    ellipsis->setObjectName(QStringLiteral("actConnEllipsis"));
    ellipsis->setText(QStringLiteral("..."));
    ellipsis->setToolTip(tr("Build the connection text"));
    connect(ellipsis, &QAction::triggered, this, &TImportOleDbForm::EllipsisClick);

    txtObject = new TObjectBox(this);
    txtObject->setObjectName(QStringLiteral("txtObject"));
    txtObject->setEditable(true);
    // NoInsert keeps typed text, such as a SELECT statement, out of the list of items.
    txtObject->setInsertPolicy(QComboBox::NoInsert);
    txtObject->setToolTip(tr("Select an object to import data from. You can also type a SELECT query into this field."));
    connect(txtObject, &TObjectBox::aboutToShowPopup, this, &TImportOleDbForm::RefreshObjects);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { Guarded(this, [this] { OKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(tr("Connection"), txtConn);
    form->addRow(tr("Object"), txtObject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* body = new QVBoxLayout(this);
    body->addLayout(form);
    body->addStretch();
    body->addLayout(buttons);
}

void TImportOleDbForm::EllipsisClick()
{
    TConnectionTextForm builder(txtConn->text(), this);
    if (builder.exec() == QDialog::Accepted)
        txtConn->setText(builder.ConnectionText());
}

void TImportOleDbForm::RefreshObjects()
{
    const bool connected = Guarded(this, [this] {
        const TWaitCursor wait;
        // Disconnecting first lets a changed connection text take effect. When Guarded reports a
        // failure, the list is left untouched.
        m_conn.Disconnect();
        m_conn.Connect(txtConn->text());
    });
    if (!connected)
        return;
    // The typed text is saved before the clear and restored after the refill, so opening the list
    // never loses a name or statement in progress.
    const QString typed = txtObject->currentText();
    txtObject->clear();
    try {
        txtObject->addItems(m_conn.Tables());
    } catch (const Exception&) {
        // A catalogue that cannot be read leaves the list as far as it got;
        // the user can still type a name or a statement.
    }
    txtObject->setEditText(typed);
}

void TImportOleDbForm::OKClick()
{
    const QString object = txtObject->currentText();
    if (object.isEmpty())
        throw Exception(tr("Please select an object from the database."));
    const TWaitCursor wait;
    // The previous query is dropped before the connection is made again.
    m_query.reset();
    m_conn.Connect(txtConn->text());
    m_query = m_conn.OpenQuery(object);
    // The dialog accepts only once the query has opened. An empty object or a failed connect
    // raises out of OKClick before this point, and the dialog stays open.
    accept();
}

void TImportOleDbForm::done(int result)
{
    // done runs for OK, for Cancel and for closing the window, so the connection text is saved on
    // every exit, even after a failed attempt.
    m_dataMod.Config().WriteString(QLatin1String(ImportDataSourceSetting), txtConn->text());
    QDialog::done(result);
}
