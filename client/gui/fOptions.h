#pragma once
// TOptionsForm: the options dialog of the main window's "Options..." command.
// A fixed-size dialog, centred on its owner, with the page "General" and its
// two check boxes. Nothing in it is read or stored yet, so it has no buttons;
// closing it is all there is to do. Created for one use by its caller.
#include <QDialog>

class QCheckBox;
class QTabWidget;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* owner);

    QTabWidget* Pager = nullptr;
    QCheckBox* chkTabbedEditor = nullptr;
    QCheckBox* chkWheelScrolls = nullptr;
};
