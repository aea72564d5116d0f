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
class QWidget;
class TConfigStorage;

// Restores the stored placement; absent values keep the widget's current
// ones. A form takes its size only when its border is sizeable (its minimum
// and maximum sizes differ); a stored "Maximized" yes maximises it after its
// normal geometry has been set, so un-maximising returns to the stored place.
void LoadPlacement(QWidget* window, TConfigStorage& config);

// Stores the placement. A maximised form stores only "Maximized" yes, keeping
// the normal position and size stored before.
void SavePlacement(QWidget* window, TConfigStorage& config);
