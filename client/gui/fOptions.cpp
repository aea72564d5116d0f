#include "fOptions.h"

#include "fData.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QVBoxLayout>

TOptionsForm::TOptionsForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(tr("Options"));

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));

    auto* general = new QWidget;
    chkTabbedEditor = new QCheckBox(tr("Use tabbed editor. If this is disabled all fields will appear on a single tab with a scrollbar."), general);
    chkTabbedEditor->setObjectName(QStringLiteral("chkTabbedEditor"));
    chkWheelScrolls = new QCheckBox(tr("Mouse wheel scrolls through individual records."), general);
    chkWheelScrolls->setObjectName(QStringLiteral("chkWheelScrolls"));
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(chkTabbedEditor);
    generalLayout->addWidget(chkWheelScrolls);
    generalLayout->addStretch(1);
    Pager->addTab(general, tr("General"));
    Pager->addTab(new QWidget, QStringLiteral("cxTabSheet2"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pager);
    setFixedSize(634, 526);
    TDataMod::ApplyFormFonts(this);
}
