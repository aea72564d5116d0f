#include "uIcons.h"

#include <QApplication>

QIcon ThemeIcon(const QString& themeName, QStyle::StandardPixmap fallback)
{
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return QApplication::style()->standardIcon(fallback);
}

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/gui/tovra.svg")); }
