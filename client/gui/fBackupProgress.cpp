/*
 * Drives the progress window of a backup or restore. Callback wraps report in a lambda that
 * captures this, and the backup or restore code calls it with the step, the bytes done and the
 * bytes in all. report relabels the window with the step's name and the sizes, scales the bar to
 * thousandths and emits stepStarted when the step changes. It then pumps events and answers
 * whether to go on.
 */
#include "fBackupProgress.h"

#include "fData.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {
// The bar counts in thousandths, as byte counts pass an int's range.
constexpr int BarSteps = 1000;
} // namespace

TBackupProgressForm::TBackupProgressForm(QWidget* parent, int showAfterMilliseconds) : QProgressDialog(parent)
{
    setObjectName(QStringLiteral("BackupProgressDlg"));
    setWindowTitle(TDataMod::ApplicationTitle);
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(showAfterMilliseconds);
    // Auto reset and auto close are off, so a step whose bar reaches the maximum does not reset or
    // hide the window before the next step starts again from zero.
    setAutoReset(false);
    setAutoClose(false);
    setMinimumWidth(420);
    setRange(0, BarSteps);
    setValue(0);
    TDataMod::ApplyFormFonts(this);
}

QString TBackupProgressForm::StepText(TBackupStep step)
{
    switch (step) {
    case TBackupStep::Compacting: return tr("Compacting the database");
    case TBackupStep::Archiving: return tr("Writing the backup archive");
    case TBackupStep::Checking: return tr("Checking the backup");
    case TBackupStep::PuttingInPlace: return tr("Putting the restored database in place");
    }
    return QString();
}

TBackupProgress TBackupProgressForm::Callback()
{
    return [this](TBackupStep step, qint64 done, qint64 total) { return report(step, done, total); };
}

bool TBackupProgressForm::report(TBackupStep step, qint64 done, qint64 total)
{
    const bool newStep = m_step != step;
    m_step = step;
    const QString sizes = total > 0 ? tr("%1 of %2").arg(BackupFiles::SizeText(done), BackupFiles::SizeText(total))
                                    : QString();
    setLabelText(sizes.isEmpty() ? StepText(step) + "..." : StepText(step) + "...\n" + sizes);
    if (newStep) {
        // The last step ends in one rename, which is not to be interrupted.
        if (auto* cancel = findChild<QPushButton*>())
            cancel->setEnabled(step != TBackupStep::PuttingInPlace);
        emit stepStarted(step);
    }
    // Once shown, setValue lets the window repaint and hear Cancel.
    setValue(total > 0 ? int(done * BarSteps / total) : 0);
    QCoreApplication::processEvents();
    return !wasCanceled();
}
