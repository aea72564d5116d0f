#include "uIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

QIcon ThemeIcon(const QString& themeNames, QStyle::StandardPixmap fallback)
{
    for (const QString& name : themeNames.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return QApplication::style()->standardIcon(fallback);
}

// The resources of the gui library are linked statically and must be
// registered before their first use.
static void initGuiResources() { Q_INIT_RESOURCE(gui); }

QIcon ProgramIcon()
{
    static const bool registered = (initGuiResources(), true);
    Q_UNUSED(registered);
    return QIcon(QStringLiteral(":/gui/tovra.svg"));
}

void UseInstalledIconTheme()
{
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QLatin1String("hicolor"))
        return;
    // Without a desktop session Qt may not even know where themes live.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!paths.contains(dir))
            paths << dir;
    for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze")}) {
        for (const QString& path : std::as_const(paths)) {
            if (QFileInfo::exists(path + QLatin1Char('/') + theme + QStringLiteral("/index.theme"))) {
                QIcon::setThemeSearchPaths(paths);
                QIcon::setThemeName(theme);
                return;
            }
        }
    }
}
