/*
 * A frameless tool window collects notices while it is visible. Previous and Next page through
 * them, Delete removes one, and the window hides itself after DisplayTimeMs unless the pointer
 * rests on it. AddMessage starts a fresh list when the window is hidden, appends the message as
 * escaped HTML and makes it current. Every change of m_current is followed by showCurrent, which
 * refreshes the label, the counter and the buttons. m_current is -1 exactly when the list is
 * empty. Two timers share the window: a single-shot one hides it, and a repeating one raises its
 * opacity until it is full.
 */
#include "uNotice.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// From 0, 26 ticks reach 255 (the last step is capped), so the fade-in takes about 390 ms.
constexpr int FadeStep = 10;      // opacity steps of 10 out of 255
constexpr int FadeIntervalMs = 15;
constexpr int ScreenMargin = 8;
} // namespace

TNoticeWindow::TNoticeWindow(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Notice"));
    // Showing the notice leaves the active window and its keyboard focus where they were; the
    // buttons likewise take no focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(NoticeWidth, NoticeHeight);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblNotice"));
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("lblCounter"));
    m_text->setForegroundRole(QPalette::ToolTipText);
    m_counter->setForegroundRole(QPalette::ToolTipText);

    auto makeButton = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setFlat(true);
        return b;
    };
    btnPrevious = makeButton(tr("Previous"), "btnPrevious");
    btnNext = makeButton(tr("Next"), "btnNext");
    btnDelete = makeButton(tr("Delete"), "btnDelete");
    btnClose = makeButton(tr("Close"), "btnClose");
    connect(btnPrevious, &QPushButton::clicked, this, &TNoticeWindow::Previous);
    connect(btnNext, &QPushButton::clicked, this, &TNoticeWindow::Next);
    connect(btnDelete, &QPushButton::clicked, this, &TNoticeWindow::DeleteCurrent);
    // Close only hides; the messages are dropped by the next AddMessage while hidden.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::hide);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(m_counter);
    buttons->addStretch(1);
    buttons->addWidget(btnPrevious);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 6, 4);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);

    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(DisplayTimeMs);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);

    m_fadeTimer = new QTimer(this);
    m_fadeTimer->setInterval(FadeIntervalMs);
    connect(m_fadeTimer, &QTimer::timeout, this, [this]() {
        m_opacity = std::min(255, m_opacity + FadeStep);
        setWindowOpacity(m_opacity / 255.0);
        if (m_opacity >= 255)
            m_fadeTimer->stop();
    });
}

// Example: "<b>x</b> a<c" escapes to "&lt;b&gt;x&lt;/b&gt; a&lt;c". The two bold tags are then
// restored in any letter case, and "a<c" is shown as written. Line breaks become <br> only after
// escaping.
QString TNoticeWindow::MessageHtml(const QString& title, const QString& text)
{
    // Only the bold markup is the caller's; anything else that looks like
    // markup (a record title with "<" in it) is shown as written.
    auto allowBold = [](QString html) {
        html.replace(QLatin1String("&lt;b&gt;"), QLatin1String("<b>"), Qt::CaseInsensitive);
        html.replace(QLatin1String("&lt;/b&gt;"), QLatin1String("</b>"), Qt::CaseInsensitive);
        return html;
    };
    auto lines = [](QString html) {
        html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return html.replace('\n', QLatin1String("<br>"));
    };
    QString html;
    if (!title.isEmpty())
        html = QLatin1String("<b>") + lines(allowBold(title.toHtmlEscaped())) + QLatin1String("</b><br><br>");
    return html + lines(allowBold(text.toHtmlEscaped()));
}

void TNoticeWindow::AddMessage(const QString& title, const QString& text)
{
    // A hidden window starts over: notices already closed or timed out are not paged through
    // again.
    if (!isVisible()) {
        m_messages.clear();
        m_current = -1;
    }
    m_messages << MessageHtml(title, text);
    m_current = m_messages.size() - 1;
    showCurrent();
    // Placing and fading happen only when the window appears, so a notice added to a visible
    // window neither moves it nor restarts the fade.
    if (!isVisible()) {
        placeAtBottomRight();
        startFadeIn();
        show();
    }
    m_hideTimer->start();
}

QString TNoticeWindow::CurrentMessage() const { return m_current >= 0 ? m_messages[m_current] : QString(); }

QString TNoticeWindow::CounterText() const
{
    // Example: m_current 1 in a list of 3 reads "2 of 3".
    return m_messages.isEmpty() ? QString() : tr("%1 of %2").arg(m_current + 1).arg(m_messages.size());
}

void TNoticeWindow::Next()
{
    if (m_current + 1 < m_messages.size()) {
        ++m_current;
        showCurrent();
    }
}

void TNoticeWindow::Previous()
{
    if (m_current > 0) {
        --m_current;
        showCurrent();
    }
}

void TNoticeWindow::DeleteCurrent()
{
    if (m_current < 0)
        return;
    m_messages.removeAt(m_current);
    if (m_messages.isEmpty()) {
        m_current = -1;
        hide();
        return;
    }
    // Deleting the last notice moves to the new last one. With 3 notices and current 2, current
    // becomes 1.
    m_current = std::min(m_current, int(m_messages.size()) - 1);
    showCurrent();
}

void TNoticeWindow::showCurrent()
{
    m_text->setText(CurrentMessage());
    m_counter->setText(CounterText());
    // With a single notice there is nothing to page to, so Previous and Next are hidden rather
    // than just disabled.
    const bool several = m_messages.size() > 1;
    btnPrevious->setVisible(several);
    btnNext->setVisible(several);
    btnPrevious->setEnabled(m_current > 0);
    btnNext->setEnabled(m_current + 1 < m_messages.size());
    btnDelete->setEnabled(m_current >= 0);
}

void TNoticeWindow::placeAtBottomRight()
{
    // The owner's screen comes first, then the primary screen. With no screen at all, the window
    // keeps its position.
    QScreen* screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // availableGeometry leaves out panels and task bars, so the notice sits above them.
    move(area.right() - NoticeWidth - ScreenMargin, area.bottom() - NoticeHeight - ScreenMargin);
}

void TNoticeWindow::startFadeIn()
{
    // Platforms without a screen have no window opacity to fade.
    const QString platform = QGuiApplication::platformName();
    // Here the fade timer never starts and the opacity is left as it is.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    m_opacity = 0;
    setWindowOpacity(0.0);
    m_fadeTimer->start();
}

void TNoticeWindow::enterEvent(QEnterEvent* event)
{
    m_hideTimer->stop(); // a notice being read stays
    QWidget::enterEvent(event);
}

void TNoticeWindow::leaveEvent(QEvent* event)
{
    // Leaving restarts the full display time rather than resuming the old countdown.
    if (isVisible())
        m_hideTimer->start();
    QWidget::leaveEvent(event);
}

void TNoticeWindow::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The tooltip base colour matches the labels' ToolTipText role. The outline is shrunk by one
    // pixel so its right and bottom edges fall inside the widget.
    painter.fillRect(rect(), palette().toolTipBase());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
