#pragma once
// TBackupForm: the backup dialog. Shows the archive path (a dated file on the
// desktop by default), lets the user pick another, and on OK has the data
// module back the database up, with a progress window (TBackupProgressForm)
// while it runs. A failure is shown and the dialog stays open with its text;
// a cancelled backup leaves it open too, with nothing written; on success it
// closes with Accepted.
#include "fBackupProgress.h"

#include <QDate>
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class TDataMod;

class TBackupForm : public QDialog {
    Q_OBJECT
public:
    // dataMod must outlive the dialog. afterBackup runs once the archive is
    // written (the main window re-reads its current view there).
    TBackupForm(TDataMod& dataMod, std::function<void()> afterBackup, QWidget* parent = nullptr);

    // "<desktop>/TOVRA Backup yyyy-mm-dd.zip"; the home folder stands in for a missing desktop.
    static QString DefaultBackupPath(const QDate& day = QDate::currentDate());
    QString FileName() const;
    // What the last backup did (whether it compacted the database and, if
    // not, why); meaningful once the dialog closed with Accepted.
    const TBackupOutcome& Outcome() const { return m_outcome; }

    // How long a backup runs before its progress window shows.
    int ProgressDelay = TBackupProgressForm::DefaultShowAfterMilliseconds;

    QLineEdit* txtFN = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

signals:
    // A step of the running backup began (the progress window's steps).
    void backupStep(TBackupStep step);

private:
    void BrowseClick();
    void OKClick();

    TDataMod& m_dataMod;
    std::function<void()> m_afterBackup;
    TBackupOutcome m_outcome;
};
