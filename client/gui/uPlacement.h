#pragma once
// Storing and restoring where a window is and how large it is.
//
// Values, in the window's section of the settings store (a form: "Controls\"
// + its class name; another widget: "Controls\" + its owner's class name +
// "\" + its name):
//   form: "Left", "Top", "Width", "Height" (integers, the client geometry as
//         QWidget::geometry() gives it) and "Maximized" (yes/no);
//   other widget: "Width" and "Height".
// Both operations leave the window's section current; callers that go on with
// root values call config.BackToRoot() first. Failures of the store are raised
// as Exception. The widget is not owned and must not be null.
#include <QList>
#include <QRect>

class QWidget;
class TConfigStorage;

// Restores the stored placement; absent values keep the widget's current
// ones. A form takes its size only when its border is sizeable (its minimum
// and maximum sizes differ); a stored "Maximized" yes maximises it after its
// normal geometry has been set, so un-maximising returns to the stored place.
// A stored position that no longer lies on any screen is pulled back onto
// the nearest one (PlacedOnScreens).
void LoadPlacement(QWidget* window, TConfigStorage& config);

// Where a window with the client geometry given ends up among screens (their
// available geometries). It stays where it is when its top edge, which the
// title bar sits on, lies on a screen with at least MinGripWidth pixels of
// it (or all of it, when narrower). Otherwise it moves onto the screen
// nearest to its centre, shrunk to fit and with room above it for the title
// bar. No screens: unchanged.
QRect PlacedOnScreens(const QRect& geometry, const QList<QRect>& screens);
constexpr int MinGripWidth = 100;
// A window manager's title bar is not known before the window shows; this is
// room for a tall one.
constexpr int TitleBarRoom = 32;

// The available geometries of the screens present now.
QList<QRect> ScreenAreas();

// Client geometry of the given size centred in the available geometry of
// the screen under the mouse pointer (the primary screen when none), where a
// window without a stored placement opens.
QRect CentredOnScreen(const QSize& size);

// Stores the placement. A maximised form stores only "Maximized" yes, keeping
// the normal position and size stored before.
void SavePlacement(QWidget* window, TConfigStorage& config);
