/*
 * Every message box goes through ShowMessage, which picks one of three routes in order. An
 * installed handler comes first. On a screenless platform the message is logged. Otherwise a modal
 * QMessageBox is shown. The handler lives in a function-local static that SetMessageHandler swaps.
 * ShowError and AskYesNo only fill a TMessage with the application title and pass it on.
 */
#include "uMessages.h"

#include "fData.h"

#include <QApplication>
#include <QWidget>

namespace {

TMessageHandler& currentHandler()
{
    // Created on first use, so it exists before any caller reaches it.
    static TMessageHandler handler;
    return handler;
}

QMessageBox::StandardButton showModal(QWidget* parent, const TMessage& message)
{
    QMessageBox box(message.icon, message.title, message.text, message.buttons, parent);
    // Plain text, so a message containing "<" is never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (message.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(message.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

TMessageHandler SetMessageHandler(TMessageHandler handler)
{
    TMessageHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

QMessageBox::StandardButton ShowMessage(QWidget* parent, const TMessage& message)
{
    if (currentHandler())
        return currentHandler()(parent, message);
    // Without a screen nobody could answer; the message goes to the log instead.
    if (QApplication::platformName() == QLatin1String("offscreen") || QApplication::platformName() == QLatin1String("minimal")) {
        qWarning("%s: %s", qPrintable(message.title), qPrintable(message.text));
        // A question offering No is answered No, so AskYesNo returns false there; anything else is
        // answered Ok.
        return message.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    }
    return showModal(parent, message);
}

void ShowError(QWidget* parent, const QString& message)
{
    TMessage m;
    m.icon = QMessageBox::Critical;
    m.title = QString::fromLatin1(TDataMod::ApplicationTitle);
    m.text = message;
    ShowMessage(parent, m);
}

bool AskYesNo(QWidget* parent, const QString& question)
{
    TMessage m;
    m.icon = QMessageBox::Question;
    m.title = QString::fromLatin1(TDataMod::ApplicationTitle);
    m.text = question;
    m.buttons = QMessageBox::Yes | QMessageBox::No;
    m.defaultButton = QMessageBox::Yes;
    return ShowMessage(parent, m) == QMessageBox::Yes;
}
