#pragma once
// Message boxes of the program: the error dialog and the confirmations.
//
// Every command catches Exception at its boundary and hands it to ShowError,
// which shows the message with the application title as caption and returns;
// the program goes on. Every message box of the program goes through
// ShowMessage, so a test can install a handler that records the messages and
// answers the questions instead of showing a modal box.
#include "uError.h"

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

struct TMessage {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Returns the button pressed. The handler must not raise.
using TMessageHandler = std::function<QMessageBox::StandardButton(QWidget* parent, const TMessage& message)>;

// Installs handler for every later message box and returns the one it
// replaces; an empty handler restores the modal QMessageBox.
TMessageHandler SetMessageHandler(TMessageHandler handler);

QMessageBox::StandardButton ShowMessage(QWidget* parent, const TMessage& message);

// The error dialog: shows message and returns.
void ShowError(QWidget* parent, const QString& message);
// A confirmation with the buttons Yes and No; true for Yes.
bool AskYesNo(QWidget* parent, const QString& question);

// Runs step and shows any failure it raises in the error dialog. Returns
// whether step ran through. For the boundary of every user command:
//   connect(aSave, &QAction::triggered, this, [this] { Guarded(this, [&] { RecSave(); }); });
template <typename Step>
bool Guarded(QWidget* parent, Step&& step)
{
    try {
        step();
        return true;
    } catch (const Exception& e) {
        ShowError(parent, e.message());
    } catch (const std::exception& e) {
        ShowError(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}
