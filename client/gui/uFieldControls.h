#pragma once
// The editor controls of the record editor, one kind per field type, and the
// one factory that makes them (CreateFieldControl).
//
// Every control shows a value it is given (ShowValue) and reports the user's
// changes through OnEdited, never a change made by ShowValue. Value() is what
// the user left in the control, in the column's terms: null for an empty text,
// number, date or picture. A control knows nothing of the data set; the record
// editor (uRecordEditor.h) moves values between the two.
//
// Text boxes leave Ctrl+Z (undo) and Ctrl+Y / Ctrl+Shift+Z (redo) to the
// window's shortcuts when it has them: Undo is a command on the whole record.
//
// Controls are widgets owned by their Qt parent. The user-interface thread only.
#include "uLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>
#include <functional>

class QCalendarWidget;
class QToolButton;

// What the record editor sees of every editor control.
class TFieldControl {
public:
    virtual ~TFieldControl() = default;
    virtual QWidget* Widget() = 0;
    virtual TEditorKind Kind() const = 0;
    // Shows value; a null value shows an empty control. Never calls OnEdited.
    virtual void ShowValue(const QVariant& value) = 0;
    // The value as the user left it; null when the control is empty.
    virtual QVariant Value() const = 0;
    // Limits typed text to length characters (text columns); others ignore it.
    virtual void SetMaxLength(int length) { Q_UNUSED(length); }

    // Called after each change by the user that leaves a complete value.
    std::function<void()> OnEdited;

protected:
    void ReportEdited()
    {
        if (OnEdited)
            OnEdited();
    }
};

// Makes the control for a field of type fieldType (compared ignoring case) with
// the pick list values (lines of s_values), as a child of parent. Number and
// NumberF fields take numbers only. The control keeps the height its kind
// needs: the platform's default, or 150 for multi-line text and pictures.
TFieldControl* CreateFieldControl(const QString& fieldType, const QString& values, QWidget* parent);

// How a number control reads and writes its text.
enum class TNumberMode { Integer, Float, Currency };

// Single-line text.
class TTextEdit : public QLineEdit, public TFieldControl {
    Q_OBJECT
public:
    explicit TTextEdit(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    TEditorKind Kind() const override { return TEditorKind::Text; }
    void ShowValue(const QVariant& value) override;
    QVariant Value() const override;
    void SetMaxLength(int length) override { setMaxLength(length > 0 ? length : 32767); }

private:
    bool m_showing = false;
};

// A number as text: whole numbers, numbers with decimals, or amounts of money
// (the currency editor: the amount shows with the currency sign while the
// control does not have the focus, as a plain number while it is edited).
// Only number characters can be typed; a text that is not yet a number (a lone
// minus sign) is not reported and is replaced by the last value when the focus
// leaves.
class TNumberEdit : public QLineEdit, public TFieldControl {
    Q_OBJECT
public:
    explicit TNumberEdit(TNumberMode mode, QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    TEditorKind Kind() const override { return m_mode == TNumberMode::Currency ? TEditorKind::Currency : TEditorKind::Text; }
    TNumberMode Mode() const { return m_mode; }
    void ShowValue(const QVariant& value) override;
    QVariant Value() const override;

    // The number in text, in the user's locale or in the plain C form; false
    // when text holds no number.
    static bool ParseNumber(const QString& text, TNumberMode mode, QVariant* number);
    // The number as it is edited (no group separators, no currency sign).
    static QString EditText(const QVariant& value, TNumberMode mode);
    // The number as it is shown without the focus.
    static QString DisplayText(const QVariant& value, TNumberMode mode);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showText(const QString& text);
    void userChanged(const QString& text);

    TNumberMode m_mode;
    QVariant m_value; // the last value shown or reported
    bool m_showing = false;
};

// Editable drop-down box: the list holds the pick list sorted; any other text
// may be typed as well.
class TPickListEdit : public QComboBox, public TFieldControl {
    Q_OBJECT
public:
    // numbers: the field holds numbers of that mode; only number text can be typed.
    TPickListEdit(const QStringList& items, const TNumberMode* numbers, QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    TEditorKind Kind() const override { return TEditorKind::PickList; }
    void ShowValue(const QVariant& value) override;
    QVariant Value() const override;
    void SetMaxLength(int length) override;

private:
    bool m_numbers = false;
    TNumberMode m_mode = TNumberMode::Integer;
    bool m_showing = false;
};

// Multi-line text; the Tab key moves the focus on instead of typing a tab.
class TMemoEdit : public QPlainTextEdit, public TFieldControl {
    Q_OBJECT
public:
    explicit TMemoEdit(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    TEditorKind Kind() const override { return TEditorKind::Memo; }
    void ShowValue(const QVariant& value) override;
    QVariant Value() const override;

private:
    bool m_showing = false;
};

// A date that may be empty: a text box for the date in the user's short
// format (four-digit years) and a button that drops a calendar down (also
// Alt+Down or F4). Emptying the text makes the value null. A text that is not
// a date is not reported and is replaced by the last value when the focus
// leaves. The time of day of a stored value is not shown and not kept when
// the user picks another date.
class TDateEdit : public QWidget, public TFieldControl {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    TEditorKind Kind() const override { return TEditorKind::Date; }
    void ShowValue(const QVariant& value) override;
    QVariant Value() const override; // a QDate, or null
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QDate Date() const { return m_date; }
    QLineEdit* LineEdit() const { return m_edit; }
    QToolButton* Button() const { return m_button; }
    // The format dates are shown in and read first.
    static QString DisplayFormat();
    // Reads a date typed in the display format, ISO (2024-03-01) or the
    // locale's short or long format; an invalid date when none fits.
    static QDate ParseDate(const QString& text);

    // Opens the calendar below the control (as the button does).
    void ShowCalendar();
    // Takes date as if the user picked it in the calendar.
    void PickDate(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void userTyped(const QString& text);
    void showDate(const QDate& date);

    QLineEdit* m_edit;
    QToolButton* m_button;
    QFrame* m_popup = nullptr; // made on first use
    QCalendarWidget* m_calendar = nullptr;
    QDate m_date; // the last date shown or reported; null date when empty
    bool m_showing = false;
};

// Yes/no as a check box without text (its caption is the label beside it).
// Null shows unchecked.
class TCheckEdit : public QCheckBox, public TFieldControl {
    Q_OBJECT
public:
    explicit TCheckEdit(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    TEditorKind Kind() const override { return TEditorKind::Check; }
    void ShowValue(const QVariant& value) override;
    QVariant Value() const override { return isChecked(); }
};

// A picture stored as JPEG bytes, drawn scaled to fit the control with its
// proportions kept. Its context menu loads a picture from a file, saves it,
// copies, pastes and clears it; Ctrl+V, Ctrl+C and Delete do the same while
// it has the focus (it takes the focus by click only, so Tab skips it).
// Pictures of other formats are turned into JPEG when they come in. The bytes
// are decoded only when the control is painted.
class TPictureEdit : public QFrame, public TFieldControl {
    Q_OBJECT
public:
    explicit TPictureEdit(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    TEditorKind Kind() const override { return TEditorKind::Picture; }
    void ShowValue(const QVariant& value) override;
    QVariant Value() const override; // QByteArray, or null when empty

    QByteArray Picture() const { return m_bytes; }
    bool HasPicture() const { return !m_bytes.isEmpty(); }
    // User commands; each reports the edit. LoadFromFile raises Exception when
    // the file cannot be read or holds no picture; Paste does nothing when the
    // clipboard holds no picture.
    void LoadFromFile(const QString& path);
    void SetImage(const QImage& image);
    void Paste();
    void Clear();
    void Copy() const;
    void SaveToFile(const QString& path) const; // raises Exception on failure

    // JPEG bytes for image (transparent parts become white).
    static QByteArray JpegBytes(const QImage& image);
    static bool IsJpeg(const QByteArray& bytes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void chooseFile();
    void chooseSaveFile();
    void setBytes(const QByteArray& bytes);
    void failed(const QString& message);

    QByteArray m_bytes;
    mutable QImage m_image; // decoded on demand
    mutable bool m_decoded = false;
};
