#include "fClaimWait.h"

#include "fData.h"

#include <QDir>
#include <QProgressDialog>
#include <QTimer>

namespace {

// Shown while the claim is held elsewhere: a busy bar and a way to give up.
class TClaimWaitForm : public QProgressDialog {
public:
    TClaimWaitForm(TDataMod& dataMod, QWidget* parent, int pollMilliseconds)
        : QProgressDialog(parent), m_dataMod(dataMod)
    {
        setObjectName(QStringLiteral("ClaimWaitDlg"));
        setWindowTitle(TDataMod::ApplicationTitle);
        setLabelText(tr("The database %1 is being backed up or restored from the command line.\n\n"
                        "The program opens it as soon as that work has finished.")
                         .arg(QDir::toNativeSeparators(dataMod.DatabasePath())));
        setCancelButtonText(tr("Quit"));
        setRange(0, 0); // busy: the other process does not tell how far it is
        setMinimumDuration(0);
        setAutoReset(false);
        setAutoClose(false);
        TDataMod::ApplyFormFonts(this);
        connect(this, &QProgressDialog::canceled, this, &QDialog::reject);
        connect(&m_poll, &QTimer::timeout, this, &TClaimWaitForm::poll);
        m_poll.start(pollMilliseconds);
    }

private:
    void poll()
    {
        if (!m_dataMod.DatabaseClaimedElsewhere())
            accept();
    }

    TDataMod& m_dataMod;
    QTimer m_poll;
};

} // namespace

bool WaitForDatabaseClaim(TDataMod& dataMod, QWidget* parent, int pollMilliseconds)
{
    while (dataMod.DatabaseClaimedElsewhere()) {
        TClaimWaitForm form(dataMod, parent, pollMilliseconds);
        if (form.exec() != QDialog::Accepted)
            return false;
        // Another start may have taken the claim between the look and here.
        if (dataMod.ClaimDatabase())
            return true;
    }
    dataMod.ClaimDatabase();
    return true;
}
