#pragma once
// Where the website password is kept: in the desktop's keyring (the Secret
// Service, reached through QtKeychain) when one answers, and only otherwise in
// the settings file under "Password" (that file is readable by its owner
// alone, see TRegConfig::Save). Once the keyring has taken the password, the
// settings file no longer holds it.
//
// A keyring that does not answer within KeyringTimeoutMs counts as absent.
// The environment variable TOVRA_KEYRING=off keeps the keyring out of it (the
// tests use it, so that they never touch the user's keyring). Runs on the
// user-interface thread; a settings file that cannot be written raises
// Exception from the settings store.
#include "uAppConfig.h"

#include <QString>

class TPasswordStore {
public:
    // config must outlive the store.
    explicit TPasswordStore(TConfigStorage& config) : m_config(config) {}

    QString Read();
    void Write(const QString& password);

    static bool KeyringAllowed();
    static constexpr int KeyringTimeoutMs = 5000;

private:
    TConfigStorage& m_config;
};
