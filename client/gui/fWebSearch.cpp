/*
 * Fills and runs a chooser over the matches of one finished web search. ShowMatches fills the list
 * and a parallel vector of match pointers row for row, so a list row number indexes m_matches
 * directly through matchOfRow. Clicks, changes of the current row and wheel steps all end in
 * showDetails, which refreshes the picture, the values and the link target kept in m_detailUrl.
 * The wheel is caught by an event filter installed on the dialog and on each child that exists
 * once createWidgets has run; widgets added afterwards do not get it.
 */
#include "fWebSearch.h"

#include "fData.h"
#include "uWebSearch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

TWebSearchForm::TWebSearchForm(std::function<void(const QString&)> openAddress, QWidget* owner)
    : QDialog(owner), m_openAddress(std::move(openAddress))
{
    setObjectName(QStringLiteral("WebSearchForm"));
    setWindowTitle(QString::fromLatin1(TDataMod::ApplicationTitle));
    createWidgets();
    resize(560, 400);
    TDataMod::ApplyFormFonts(this);
    // The wheel moves the selection wherever the pointer is over the dialog.
    installEventFilter(this);
    // This has to follow createWidgets: only the children found at this point get the filter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TWebSearchForm::createWidgets()
{
    lblTitle = new QLabel(tr("Search Results"));
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblText = new QLabel(tr("Please select one of the search results and click the Fill button."));
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);

    lstMatches = new QListWidget;
    lstMatches->setObjectName(QStringLiteral("lstMatches"));
    imgPicture = new QLabel;
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    imgPicture->setFixedWidth(PictureWidth);
    imgPicture->setAlignment(Qt::AlignCenter);
    lblWebsite = new QLabel;
    lblWebsite->setObjectName(QStringLiteral("lblWebsite"));
    lblWebsite->setTextFormat(Qt::RichText);
    lblWebsite->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(tr("See website")));
    lblInfo = new QLabel;
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    btnFill = new QPushButton(tr("Fill"));
    btnFill->setObjectName(QStringLiteral("btnFill"));
    btnFill->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* details = new QVBoxLayout;
    details->addWidget(lblWebsite);
    details->addWidget(lblInfo, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(lstMatches, 1);
    body->addLayout(details, 1);
    body->addWidget(imgPicture);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnFill);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblText);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(btnFill, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals are needed: a click on the line that is already current does not change the
    // row, so only itemClicked refreshes the details then.
    connect(lstMatches, &QListWidget::itemClicked, this, [this] { showDetails(); });
    connect(lstMatches, &QListWidget::currentRowChanged, this, [this] { showDetails(); });
    // A double-click opens the line's own page, which may differ from the shown details when the
    // line was not selected before.
    connect(lstMatches, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { openLine(lstMatches->row(item)); });
    // The href of the link is never read; activating it always opens the URL stored by the last
    // showDetails call, which is empty until a match has been shown.
    connect(lblWebsite, &QLabel::linkActivated, this, [this] { m_openAddress(m_detailUrl); });
}

void TWebSearchForm::ShowMatches(const TWebSearch& search)
{
    lstMatches->clear();
    m_matches.clear();
    // Lines are numbered from 1, so the third match reads "3. Caption".
    int position = 0;
    for (const auto& match : search.Matches()) {
        m_matches << match.get();
        lstMatches->addItem(QStringLiteral("%1. %2").arg(++position).arg(match->Caption));
    }
    if (lstMatches->count() > 0)
        lstMatches->setCurrentRow(0);
    // With no matches nothing is selected; showDetails then returns early and leaves the detail
    // widgets as they were.
    showDetails();
}

const TWebSearchMatch* TWebSearchForm::matchOfRow(int row) const
{
    // Gives null for row -1 (no line) or a row past the end, so callers need no range check of
    // their own.
    return row >= 0 && row < m_matches.size() ? m_matches[row] : nullptr;
}

const TWebSearchMatch* TWebSearchForm::SelectedMatch() const
{
    const QList<QListWidgetItem*> selected = lstMatches->selectedItems();
    // The match comes from the selected item rather than the current row; with nothing selected
    // the result is null even if a row is current.
    return selected.isEmpty() ? nullptr : matchOfRow(lstMatches->row(selected.first()));
}

void TWebSearchForm::showDetails()
{
    const TWebSearchMatch* match = SelectedMatch();
    if (!match)
        return;
    imgPicture->setPixmap(match->Image() ? QPixmap::fromImage(match->Image()->Picture) : QPixmap());
    // When there is at least one value, one trailing character is chopped after joining with line
    // breaks; with no values nothing is chopped and the text stays empty.
    lblInfo->setText(match->Values().Text(QStringLiteral("\n")).chopped(match->Values().Count() > 0 ? 1 : 0));
    m_detailUrl = match->DetailUrl;
    lblWebsite->setToolTip(m_detailUrl);
}

void TWebSearchForm::stepSelection(int delta)
{
    // delta is +1 or -1; a step past either end leaves the row unchanged, so on the last of 5 rows
    // a step down keeps row 4.
    const int row = lstMatches->currentRow() + delta;
    if (row >= 0 && row < lstMatches->count())
        lstMatches->setCurrentRow(row);
    showDetails();
}

void TWebSearchForm::openLine(int row)
{
    const TWebSearchMatch* match = matchOfRow(row);
    if (match && !match->DetailUrl.isEmpty())
        m_openAddress(match->DetailUrl);
}

bool TWebSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QDialog::eventFilter(watched, event);
    // A negative vertical delta, the wheel turned towards the user, moves down one line; each
    // event moves exactly one line whatever its size.
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    // A purely horizontal wheel event has y 0: it moves nothing, but it is still swallowed below.
    if (delta != 0)
        stepSelection(delta < 0 ? 1 : -1);
    return true; // the list does not scroll by itself meanwhile
}
