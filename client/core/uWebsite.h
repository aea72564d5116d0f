#pragma once
// The maker's collection website: the one base address that the main window's
// web commands and the upload use.
#include <QString>

inline QString WebsiteBaseAddress() { return QStringLiteral("https://collections.tovra.example/"); }
