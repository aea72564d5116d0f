#pragma once
// Icons of the menus and toolbars: the desktop's icon theme first, the
// style's built-in pictures where the theme has none.
#include <QIcon>
#include <QStyle>

// themeNames: one name or several separated by "|", tried in order
// (themes name the same picture differently).
QIcon ThemeIcon(const QString& themeNames, QStyle::StandardPixmap fallback);
// The program's own icon (the application and window icon).
QIcon ProgramIcon();
// Outside a desktop session no icon theme is chosen; then a common installed
// one (Adwaita, breeze) serves, when there is one.
void UseInstalledIconTheme();
