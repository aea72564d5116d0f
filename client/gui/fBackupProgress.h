#pragma once
// TBackupProgressForm: the progress window of a backup or restore. It names
// the step in hand (compacting, archiving, checking, putting in place), shows
// how far it has got in bytes and offers Cancel, which stops the work before
// anything is replaced (the last step, one rename, cannot be cancelled).
// It shows only when the work lasts longer than ShowAfterMilliseconds, so
// that a small collection is backed up without a flash of a window.
#include "uBackupFiles.h"

#include <QProgressDialog>
#include <optional>

class TBackupProgressForm : public QProgressDialog {
    Q_OBJECT
public:
    static constexpr int DefaultShowAfterMilliseconds = 400;

    // A window-modal child of parent, hidden until the work lasts long enough.
    explicit TBackupProgressForm(QWidget* parent, int showAfterMilliseconds = DefaultShowAfterMilliseconds);

    // The callback for TDataMod::BackupDatabase and RestoreDatabase; valid
    // while the form lives. Keeps the window responsive and answers false
    // once Cancel was pressed.
    TBackupProgress Callback();
    // "Compacting the database", "Writing the backup archive", ...
    static QString StepText(TBackupStep step);

signals:
    void stepStarted(TBackupStep step);

private:
    bool report(TBackupStep step, qint64 done, qint64 total);

    std::optional<TBackupStep> m_step;
};
