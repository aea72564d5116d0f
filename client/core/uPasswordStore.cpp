/*
 * Keeps the website password in the keyring through QtKeychain jobs, with the settings file as
 * fallback. Read and Write each run one job through runJob, which waits on a local event loop.
 * Both fall back to the settings root when the keyring is switched off, reports an error or takes
 * longer than 5000 ms.
 */
#include "uPasswordStore.h"

#include "fData.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

const QString PasswordKey = QStringLiteral("Password");
const QString KeyringKey = QStringLiteral("website password");

// Runs a keychain job and waits for it at most KeyringTimeoutMs. The job
// deletes itself when it finishes, also after we stopped waiting for it.
bool runJob(QKeychain::Job* job)
{
    auto done = std::make_shared<bool>(false);
    auto ok = std::make_shared<bool>(false);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [done, ok, &loop](QKeychain::Job* j) {
        *done = true;
        *ok = j->error() == QKeychain::NoError;
        loop.quit();
    });
    // The timer ends the wait when the job does not finish in time; runJob then returns false
    // while the job may still finish later.
    QTimer::singleShot(TPasswordStore::KeyringTimeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    // The loop is entered only if the finished handler has not run yet.
    if (!*done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *done && *ok;
}

} // namespace

bool TPasswordStore::KeyringAllowed() { return qEnvironmentVariable("TOVRA_KEYRING") != QLatin1String("off"); }

QString TPasswordStore::Read()
{
    if (KeyringAllowed()) {
        auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(TDataMod::ApplicationTitle));
        job->setKey(KeyringKey);
        auto text = std::make_shared<QString>(); // the job may finish after we stopped waiting
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [text](QKeychain::Job* j) { *text = static_cast<QKeychain::ReadPasswordJob*>(j)->textData(); });
        if (runJob(job))
            return *text;
    }
    // Also reached when the keyring job reports any error, so a plain-text copy in the settings is
    // still read.
    m_config.BackToRoot();
    return m_config.ReadString(PasswordKey, QString());
}

void TPasswordStore::Write(const QString& password)
{
    m_config.BackToRoot();
    if (KeyringAllowed()) {
        auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(TDataMod::ApplicationTitle));
        job->setKey(KeyringKey);
        job->setTextData(password);
        if (runJob(job)) {
            // Blanked only when present, so writing to the keyring never adds a Password entry to
            // the settings.
            if (m_config.ValueExists(PasswordKey))
                m_config.WriteString(PasswordKey, QString()); // no copy in plain text
            return;
        }
    }
    m_config.WriteString(PasswordKey, password);
}
