#pragma once
// The white header band at the top of the program's tool dialogs (backup,
// upload, field editor): a bold title ("lblTitle") over a line of text ("lblText").
#include <QString>

class QWidget;

// A new panel owned by parent.
QWidget* DialogHeaderPanel(QWidget* parent, const QString& title, const QString& text);
