#pragma once
// The maker's collection website: the one base address that the main window's
// web commands and the upload use. The environment variable TOVRA_WEBSITE_URL
// replaces it (a test's stand-in, a staging site); a "/" is added when it
// lacks one, since every page is appended to it.
#include <QString>
#include <QtGlobal>

inline QString WebsiteBaseAddress()
{
    QString address = qEnvironmentVariable("TOVRA_WEBSITE_URL");
    if (address.isEmpty())
        return QStringLiteral("https://collections.tovra.example/");
    return address.endsWith('/') ? address : address + '/';
}
