/*
 * A fixed-size dialog asks for the backup file's path, offers a dated zip on the desktop (or the
 * home folder) as the default, and lets a save dialog pick another. OK runs the data module's
 * backup on that path, then the optional afterBackup callback, both inside Guarded. The dialog
 * closes only when Guarded reports the whole block done.
 */
#include "fBackup.h"

#include "fData.h"
#include "uDialogHeader.h"
#include "uMessages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

namespace {
QWidget* headerPanel(QWidget* parent)
{
    QWidget* panel = DialogHeaderPanel(parent, QObject::tr("Backup Database"),
                                       QObject::tr("This will save all collections to a backup file.  "));
    panel->setFixedHeight(49);
    return panel;
}
} // namespace

TBackupForm::TBackupForm(TDataMod& dataMod, std::function<void()> afterBackup, QWidget* parent)
    : QDialog(parent), m_dataMod(dataMod), m_afterBackup(std::move(afterBackup))
{
    setWindowTitle(TDataMod::ApplicationTitle);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* label = new QLabel(tr("File Name"), this);
    txtFN = new QLineEdit(DefaultBackupPath(), this);
    txtFN->setObjectName("txtFN");
    txtFN->setMinimumWidth(417);
    label->setBuddy(txtFN);
    // The folder icon inside the line edit's right end serves as the browse button, so no separate
    // button takes room in the row.
    QAction* browse = txtFN->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName("actBrowse");
    browse->setToolTip(tr("Choose the backup file"));
    connect(browse, &QAction::triggered, this, &TBackupForm::BrowseClick);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOK, &QPushButton::clicked, this, &TBackupForm::OKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(label);
    fileRow->addWidget(txtFN, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->addLayout(fileRow);
    body->addStretch();
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerPanel(this));
    layout->addLayout(body);

    // Fonts are applied before the size is fixed, so that sizeHint below already reflects them.
    TDataMod::ApplyFormFonts(this);
    // The dialog is at least 554 by 144 but grows when the layout's hint is larger, for example
    // with bigger fonts.
    const QSize wanted = QSize(554, 144).expandedTo(sizeHint());
    setFixedSize(wanted);
}

QString TBackupForm::DefaultBackupPath(const QDate& day)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // An empty or missing desktop location falls back to the home folder, so the default path
    // always names an existing folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // The zero-padded yyyy-MM-dd date makes each day's default name distinct, and the names sort
    // by day.
    return QDir(folder).filePath(QStringLiteral("TOVRA Backup %1.zip").arg(day.toString("yyyy-MM-dd")));
}

QString TBackupForm::FileName() const { return txtFN->text(); }

void TBackupForm::BrowseClick()
{
    QFileDialog dialog(this, windowTitle(), txtFN->text(), tr("Backup File (*.zip)"));
    dialog.setObjectName("BackupDlg");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("zip");
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(txtFN->text());
    // Qt returns "/" separators; they are converted so the field shows the platform's own form.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        txtFN->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

void TBackupForm::OKClick()
{
    const bool done = Guarded(this, [&] {
        const TWaitCursor wait; // gone before an error is shown
        m_dataMod.BackupDatabase(txtFN->text());
        // Reached only when BackupDatabase returned without throwing, so the callback never runs
        // after a failed backup.
        if (m_afterBackup)
            m_afterBackup();
    });
    // When the block did not finish, the dialog stays open so the user can change the name and try
    // again.
    if (done)
        accept();
}
