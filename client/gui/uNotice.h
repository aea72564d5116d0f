#pragma once
// TNoticeWindow: the small pop-up at the bottom right of the screen with which
// the program reports a finished job (a fill, a backup, an upload).
//
// It fades in, stays DisplayTimeMs and hides by itself; while the pointer
// rests on it, it stays. Messages that arrive while it shows join those shown
// and the user pages through them ("%d of %d", Previous / Next); a message that
// arrives after it hid starts afresh. Message text may hold the bold markup
// <b>...</b>; everything else in it is shown as plain text. It never takes
// the keyboard focus and is not kept above other programs.
//
// Owned by the window that creates it (its parent).
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

class TNoticeWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int DisplayTimeMs = 3000;
    static constexpr int NoticeWidth = 300;
    static constexpr int NoticeHeight = 150;

    explicit TNoticeWindow(QWidget* owner);

    // Adds a message: "<b>" + title + "</b>" and two line breaks when the title
    // is not empty, then the text. Clears the messages first when the window
    // is not showing; then shows the new message and (re)starts the timer.
    void AddMessage(const QString& title, const QString& text);

    int MessageCount() const { return m_messages.size(); }
    int CurrentIndex() const { return m_current; }       // -1 when empty
    QString CurrentMessage() const;                       // as rich text
    QString CounterText() const;                          // "2 of 3"

    void Next();
    void Previous();
    void DeleteCurrent(); // hides the window when no message is left

    // The rich text of a message (see AddMessage).
    static QString MessageHtml(const QString& title, const QString& text);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showCurrent();
    void placeAtBottomRight();
    void startFadeIn();

    QStringList m_messages;
    int m_current = -1;
    QLabel* m_text = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* m_hideTimer = nullptr;
    QTimer* m_fadeTimer = nullptr;
    int m_opacity = 0; // 0 .. 255
};
