/*
 * Saves and restores a widget's placement in its section of the settings store. Top-level windows
 * take the form path (position, size, maximised flag) and other widgets the size-only path.
 * LoadPlacement and SavePlacement both select the section first, then dispatch on isWindow().
 * Loading a form passes the stored geometry through PlacedOnScreens with the current screens'
 * available areas. That keeps a window whose top edge still has enough grip on some screen, and
 * otherwise clamps it into the nearest one. CentredOnScreen gives the geometry for a window opened
 * without stored values.
 */
#include "uPlacement.h"

#include "uAppConfig.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Dialogs with a parent are windows too: the widget knows, the core does not.
void SetSectionFor(QWidget& window, TConfigStorage& config)
{
    if (window.isWindow())
        config.SetSection(TConfigStorage::FormSection(window));
    else
        config.SetSection(static_cast<const QObject&>(window));
}

// A fixed-size form has equal minimum and maximum sizes, so a stored Width and Height are ignored
// for it.
bool IsSizeable(const QWidget& form) { return form.minimumSize() != form.maximumSize(); }

void LoadSize(QWidget& window, TConfigStorage& config)
{
    window.resize(config.ReadInteger(QStringLiteral("Width"), window.width()),
                  config.ReadInteger(QStringLiteral("Height"), window.height()));
}

void SaveSize(const QWidget& window, TConfigStorage& config)
{
    config.WriteInteger(QStringLiteral("Width"), window.width());
    config.WriteInteger(QStringLiteral("Height"), window.height());
}

bool HasStoredGeometry(TConfigStorage& config)
{
    // One key is enough; any key that is absent falls back to the form's current geometry in
    // LoadFormPlacement.
    for (const char* name : {"Left", "Top", "Width", "Height"})
        if (config.ValueExists(QLatin1String(name)))
            return true;
    return false;
}

void LoadFormPlacement(QWidget& form, TConfigStorage& config)
{
    // Without stored values the form keeps the place it was given (centred on
    // first start): setting it again would pin its client area to that spot.
    if (HasStoredGeometry(config)) {
        QRect geometry = form.geometry();
        geometry.moveTo(config.ReadInteger(QStringLiteral("Left"), geometry.x()),
                        config.ReadInteger(QStringLiteral("Top"), geometry.y()));
        if (IsSizeable(form))
            geometry.setSize(QSize(config.ReadInteger(QStringLiteral("Width"), geometry.width()),
                                   config.ReadInteger(QStringLiteral("Height"), geometry.height())));
        form.setGeometry(PlacedOnScreens(geometry, ScreenAreas()));
    }
    if (config.ReadBool(QStringLiteral("Maximized"), false))
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
}

void SaveFormPlacement(const QWidget& form, TConfigStorage& config)
{
    const bool maximized = form.isMaximized();
    config.WriteBool(QStringLiteral("Maximized"), maximized);
    if (maximized)
        return;
    const QRect geometry = form.geometry();
    config.WriteInteger(QStringLiteral("Left"), geometry.x());
    config.WriteInteger(QStringLiteral("Top"), geometry.y());
    config.WriteInteger(QStringLiteral("Width"), geometry.width());
    config.WriteInteger(QStringLiteral("Height"), geometry.height());
}

bool GripOnScreen(const QRect& geometry, const QRect& screen)
{
    // Only the top edge is tested, because the title bar the user drags by sits there; a top edge
    // above or below the screen fails at once.
    if (geometry.top() < screen.top() || geometry.top() > screen.bottom())
        return false;
    // QRect::right() is left + width - 1, hence the + 1. Example: a window spanning x 1850..2049
    // (width 200) on a screen spanning 0..1919 overlaps 1919 - 1850 + 1 = 70 pixels, less than
    // min(100, 200), so it has no grip there.
    const int overlap = std::min(geometry.right(), screen.right()) - std::max(geometry.left(), screen.left()) + 1;
    return overlap >= std::min(MinGripWidth, geometry.width());
}

double distanceTo(const QRect& area, const QPoint& point)
{
    // Zero on an axis where the point lies within the rectangle's span, otherwise the gap to the
    // nearer edge.
    const double dx = std::max({area.left() - point.x(), 0, point.x() - area.right()});
    const double dy = std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
    return std::hypot(dx, dy);
}

QRect nearestArea(const QList<QRect>& screens, const QPoint& point)
{
    // Needs a non-empty list, which PlacedOnScreens checks before calling. Because of the strict
    // <, a tie keeps the earlier screen.
    QRect nearest = screens.first();
    for (const QRect& screen : screens)
        if (distanceTo(screen, point) < distanceTo(nearest, point))
            nearest = screen;
    return nearest;
}

} // namespace

QRect PlacedOnScreens(const QRect& geometry, const QList<QRect>& screens)
{
    for (const QRect& screen : screens)
        if (GripOnScreen(geometry, screen))
            return geometry;
    if (screens.isEmpty())
        return geometry;
    const QRect room = nearestArea(screens, geometry.center()).adjusted(0, TitleBarRoom, 0, 0);
    // Capping the size to the room keeps the upper bound of each clamp at or above the lower one.
    // Example: room x 0..1919, window 300 wide at left 2500: the left edge is clamped to 1920 -
    // 300 = 1620.
    QRect placed(geometry.topLeft(), geometry.size().boundedTo(room.size()));
    placed.moveLeft(std::clamp(placed.left(), room.left(), room.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), room.top(), room.bottom() + 1 - placed.height()));
    return placed;
}

QList<QRect> ScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

QRect CentredOnScreen(const QSize& size)
{
    // The fallback runs from the screen under the pointer, to the primary screen, to the origin
    // when no screen exists at all.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(QPoint(0, 0), size);
    const QRect area = screen->availableGeometry();
    // The size is capped before centring, so a window larger than the screen still starts inside
    // it.
    QRect centred(QPoint(0, 0), size.boundedTo(area.size()));
    centred.moveCenter(area.center());
    return centred;
}

void LoadPlacement(QWidget* window, TConfigStorage& config)
{
    Q_ASSERT(window);
    SetSectionFor(*window, config);
    if (window->isWindow())
        LoadFormPlacement(*window, config);
    else
        LoadSize(*window, config);
}

void SavePlacement(QWidget* window, TConfigStorage& config)
{
    Q_ASSERT(window);
    SetSectionFor(*window, config);
    if (window->isWindow())
        SaveFormPlacement(*window, config);
    else
        SaveSize(*window, config);
}
