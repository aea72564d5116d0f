/*
 * An application-wide event filter takes over the tooltip event of any widget whose tooltip is
 * plain text and shows that text wrapped to MaxHintWidth, for a time that grows with its length.
 * WrapHintText splits the text into paragraphs at line breaks and the paragraphs into words at
 * blanks. appendWord then fills each line greedily. InstallHintHandler has to run after the
 * application object exists, because it hangs the filter on qApp.
 */
#include "uHints.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace {

// Horizontal room the tooltip's frame and margins take.
constexpr int TipFrame = 12;

class THintHandler : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false passes every other event on untouched.
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->toolTip().isEmpty() || Qt::mightBeRichText(widget->toolTip()))
            return false; // item views, menus and rich tips keep their own handling
        const QString text = widget->toolTip();
        const QFontMetrics metrics(QToolTip::font());
        auto* help = static_cast<QHelpEvent*>(event);
        // The wrap width leaves room for the frame, so the whole tip, frame included, stays within
        // MaxHintWidth. Returning true keeps Qt from showing its own unwrapped tip as well.
        QToolTip::showText(help->globalPos(), WrapHintText(text, metrics, MaxHintWidth - TipFrame), widget, QRect(), HintDisplayTime(text));
        return true;
    }
};

// Example with width 100: line "abc" (30 px) and word "defgh" (50 px) give "abc defgh" at about 85
// px, which fits and becomes the line. If it does not fit, the line is finished and the word
// starts a new one.
void appendWord(QStringList& lines, QString& line, const QString& word, const QFontMetrics& metrics, int width)
{
    const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (metrics.horizontalAdvance(candidate) <= width) {
        line = candidate;
        return;
    }
    if (!line.isEmpty())
        lines << line;
    line.clear();
    // A word wider than the hint is broken where it has to be.
    QString rest = word;
    while (metrics.horizontalAdvance(rest) > width && rest.size() > 1) {
        int cut = rest.size() - 1;
        // cut never drops below 1, so even a glyph wider than width makes progress as a line of
        // its own.
        while (cut > 1 && metrics.horizontalAdvance(rest.left(cut)) > width)
            --cut;
        lines << rest.left(cut);
        rest = rest.mid(cut);
    }
    line = rest;
}

} // namespace

QString WrapHintText(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList out;
    // Line breaks are normalised first. Empty paragraphs are kept, so blank lines in the text
    // survive.
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QStringList lines;
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            appendWord(lines, line, word, metrics, width);
        // Pushed even when empty, which keeps a blank or all-space paragraph as an empty line.
        lines << line;
        out << lines;
    }
    return out.join(QLatin1Char('\n'));
}

// Example: 100 characters give 2500 + 1500 = 4000 ms.
int HintDisplayTime(const QString& text) { return 2500 + 15 * int(text.size()); }

void InstallHintHandler()
{
    static bool installed = false;
    // Without an application the flag stays unset, so a later call still installs the filter.
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new THintHandler(qApp));
}
