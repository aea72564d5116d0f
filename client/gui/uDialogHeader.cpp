/*
 * Builds a header band with a fixed white background and black text, holding a bold title above a
 * plain line of text. The object names let the panel and both labels be found by name.
 */
#include "uDialogHeader.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

QWidget* DialogHeaderPanel(QWidget* parent, const QString& title, const QString& text)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName("pnlHeader");
    // Without auto-fill, the Window colour set below would not be painted.
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(p);
    auto* titleLabel = new QLabel(title, panel);
    titleLabel->setObjectName("lblTitle");
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    auto* textLabel = new QLabel(text, panel);
    textLabel->setObjectName("lblText");
    auto* layout = new QVBoxLayout(panel);
    // The margins and spacing are fixed; they do not follow the style.
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(2);
    layout->addWidget(titleLabel);
    layout->addWidget(textLabel);
    return panel;
}
