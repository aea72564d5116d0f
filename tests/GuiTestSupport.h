#pragma once
// Helpers for tests of windows and dialogs.
#include "uMessages.h"

#include <QStringList>

namespace TestSupport {

// Records the message boxes shown while it lives instead of showing them,
// answering each with answer when the box offers it (else OK).
struct MessageRecorder {
    QStringList texts;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    TMessageHandler previous;
    MessageRecorder()
    {
        previous = SetMessageHandler([this](QWidget*, const TMessage& m) {
            texts << m.text;
            return m.buttons.testFlag(answer) ? answer : QMessageBox::Ok;
        });
    }
    ~MessageRecorder() { SetMessageHandler(previous); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
};

} // namespace TestSupport
