/*
 * Chooses and builds the editor control for one field from its type and value list. It implements
 * each kind of control: text, number (integer, float or currency), pick list, memo, date with a
 * calendar popup, check box and picture kept as JPEG. The text-based controls show a stored value
 * through ShowValue under an m_showing guard, so that their own change signal is not taken as an
 * edit. They report user changes through ReportEdited only once the text parses; a partial number
 * or date is ignored until it is complete. Empty content comes back from Value as a null QVariant.
 */
#include "uFieldControls.h"

#include "uError.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDoubleValidator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace {

// The fixed height given to memo and picture controls; other kinds take their size hint.
constexpr int TallControlHeight = 150; // multi-line text and pictures

// An exact match without case, so "number" counts as Number but "Numbers" does not.
bool isType(const QString& fieldType, const char* word) { return fieldType.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

// Number and NumberF hold numbers; every other type of the text editor holds text.
bool numberModeForType(const QString& fieldType, TNumberMode* mode)
{
    // The mode is written only when true is returned.
    if (isType(fieldType, "Number")) {
        *mode = TNumberMode::Integer;
        return true;
    }
    if (isType(fieldType, "NumberF")) {
        *mode = TNumberMode::Float;
        return true;
    }
    return false;
}

QValidator* makeNumberValidator(TNumberMode mode, QObject* parent)
{
    // Integers take the whole int range. Currency uses plain notation with 4 decimals, and Float
    // also accepts exponents.
    if (mode == TNumberMode::Integer)
        return new QIntValidator(INT_MIN, INT_MAX, parent);
    auto* v = new QDoubleValidator(parent);
    v->setNotation(mode == TNumberMode::Currency ? QDoubleValidator::StandardNotation : QDoubleValidator::ScientificNotation);
    if (mode == TNumberMode::Currency)
        v->setDecimals(4); // what a currency column keeps
    return v;
}

QLocale plainLocale()
{
    QLocale locale;
    // Group separators are left out so that an edit text such as 1234.5 parses back without them.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Ctrl+Z and its kin belong to the record, not to the text box: a text box
// lets them pass to the window's shortcuts (the collection view's Undo, which
// cancels the record's changes). Without such a shortcut the box undoes its
// own typing as usual.
class TRecordUndoPassThrough : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Ignoring the ShortcutOverride tells Qt that the box does not want the key, so a window
        // shortcut for it can fire. Returning true keeps the box from accepting the event itself.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void passRecordUndo(QWidget* textBox)
{
    // One filter object, living until the program ends, serves every box.
    static TRecordUndoPassThrough filter;
    textBox->installEventFilter(&filter);
}

// A text longer than the box shows its beginning, unless the user is in it.
void showStart(QLineEdit* edit)
{
    // While the user is in the box, the cursor stays where the user put it.
    if (!edit->hasFocus())
        edit->setCursorPosition(0);
}

// Sets the height a control keeps in the editor (the layout sets the width).
void keepHeight(QWidget* w, int height) { w->resize(w->width(), height); }
void keepDefaultHeight(QWidget* w) { keepHeight(w, w->sizeHint().height()); }

} // namespace

TFieldControl* CreateFieldControl(const QString& fieldType, const QString& values, QWidget* parent)
{
    TFieldControl* control = nullptr;
    TNumberMode mode = TNumberMode::Integer;
    // Also worked out for pick lists, whose typed text is then checked as a number.
    const bool numbers = numberModeForType(fieldType, &mode);
    switch (EditorKindForType(fieldType, values)) {
    case TEditorKind::Date:
        control = new TDateEdit(parent);
        break;
    case TEditorKind::Memo:
        control = new TMemoEdit(parent);
        keepHeight(control->Widget(), TallControlHeight);
        break;
    case TEditorKind::Currency:
        control = new TNumberEdit(TNumberMode::Currency, parent);
        break;
    case TEditorKind::Check:
        control = new TCheckEdit(parent);
        break;
    case TEditorKind::Picture:
        control = new TPictureEdit(parent);
        keepHeight(control->Widget(), TallControlHeight);
        break;
    case TEditorKind::PickList:
        // A null mode pointer makes the pick list hold text.
        control = new TPickListEdit(PickListItems(values), numbers ? &mode : nullptr, parent);
        break;
    case TEditorKind::Text:
        // A Text kind whose type is Number or NumberF becomes a number box; every other type
        // becomes a plain text box.
        if (numbers)
            control = new TNumberEdit(mode, parent);
        else
            control = new TTextEdit(parent);
        break;
    }
    if (control->Kind() == TEditorKind::Check) {
        // A check box stands in a row as high as a text box's, so that its
        // caption lines up like every other.
        static const int lineHeight = QLineEdit().sizeHint().height();
        keepHeight(control->Widget(), std::max(lineHeight, control->Widget()->sizeHint().height()));
    } else if (control->Kind() != TEditorKind::Memo && control->Kind() != TEditorKind::Picture) {
        keepDefaultHeight(control->Widget());
    }
    return control;
}

// --- TTextEdit ---------------------------------------------------------------

TTextEdit::TTextEdit(QWidget* parent) : QLineEdit(parent)
{
    passRecordUndo(this);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_showing)
            ReportEdited();
    });
}

void TTextEdit::ShowValue(const QVariant& value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    // An unchanged value returns early, before setText moves the cursor.
    if (text == this->text())
        return; // keeps the cursor where the user left it
    QScopedValueRollback<bool> guard(m_showing, true);
    setText(text);
    showStart(this);
}

// An empty box stores null rather than an empty string.
QVariant TTextEdit::Value() const { return text().isEmpty() ? QVariant() : QVariant(text()); }

// --- TNumberEdit -------------------------------------------------------------

TNumberEdit::TNumberEdit(TNumberMode mode, QWidget* parent) : QLineEdit(parent), m_mode(mode)
{
    setValidator(makeNumberValidator(mode, this));
    passRecordUndo(this);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // userChanged, not the raw signal, decides whether an edit is reported.
    connect(this, &QLineEdit::textChanged, this, &TNumberEdit::userChanged);
}

bool TNumberEdit::ParseNumber(const QString& text, TNumberMode mode, QVariant* number)
{
    // Currency text may carry the locale's symbol or '$'; both are stripped before parsing.
    QString s = text.trimmed();
    if (mode == TNumberMode::Currency)
        s.remove(QLocale().currencySymbol()).remove(QLatin1Char('$'));
    s = s.trimmed();
    bool ok = false;
    if (mode == TNumberMode::Integer) {
        // The user's locale is tried first and the C locale second, so "1.5" is also accepted
        // where the comma is the decimal mark. An integer must fit an int.
        int v = QLocale().toInt(s, &ok);
        if (!ok)
            v = QLocale::c().toInt(s, &ok);
        if (ok)
            *number = v;
        return ok;
    }
    double v = QLocale().toDouble(s, &ok);
    if (!ok)
        v = QLocale::c().toDouble(s, &ok);
    // Non-finite results such as infinity are refused; on failure, number is left untouched.
    if (ok && std::isfinite(v)) {
        *number = v;
        return true;
    }
    return false;
}

QString TNumberEdit::EditText(const QVariant& value, TNumberMode mode)
{
    if (value.isNull())
        return QString();
    if (mode == TNumberMode::Integer)
        return QString::number(value.toLongLong());
    // Up to 15 significant digits without grouping: 1234.5 shows as 1234.5, or 1234,5 in a comma
    // locale.
    return plainLocale().toString(value.toDouble(), 'g', 15);
}

QString TNumberEdit::DisplayText(const QVariant& value, TNumberMode mode)
{
    if (value.isNull() || mode != TNumberMode::Currency)
        return EditText(value, mode);
    const QLocale locale;
    const double amount = value.toDouble();
    // Two decimals as money is written, more only when the amount has them.
    const double cents = amount * 100.0;
    // Amounts with whole cents get 2 decimals and others 4. 12.5 gives 1250 cents and 2 decimals;
    // 12.345 gives 1234.5 cents and 4 decimals.
    const int decimals = std::fabs(cents - std::round(cents)) < 1e-6 ? 2 : 4;
    // Without a currency symbol the amount is written as a plain fixed-point number.
    if (locale.currencySymbol().isEmpty())
        return locale.toString(amount, 'f', decimals);
    return locale.toCurrencyString(amount, locale.currencySymbol(), decimals);
}

void TNumberEdit::showText(const QString& text)
{
    if (text == this->text())
        return;
    QScopedValueRollback<bool> guard(m_showing, true);
    setText(text);
}

void TNumberEdit::ShowValue(const QVariant& value)
{
    m_value = value;
    // A focused box shows the plain edit form and an unfocused one the display form; the focus
    // handlers swap between them.
    showText(hasFocus() ? EditText(value, m_mode) : DisplayText(value, m_mode));
}

QVariant TNumberEdit::Value() const { return m_value; }

void TNumberEdit::userChanged(const QString& text)
{
    if (m_showing)
        return;
    QVariant number;
    // Clearing the box stores null. Text that does not parse keeps the last number and reports
    // nothing.
    if (text.trimmed().isEmpty())
        m_value = QVariant();
    else if (ParseNumber(text, m_mode, &number))
        m_value = number;
    else
        return; // not a number yet
    ReportEdited();
}

void TNumberEdit::focusInEvent(QFocusEvent* event)
{
    // Swaps to the edit form before the base class places the cursor.
    showText(EditText(m_value, m_mode));
    QLineEdit::focusInEvent(event);
}

void TNumberEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Swaps back to the display form once focus has left.
    showText(DisplayText(m_value, m_mode));
}

// --- TPickListEdit -----------------------------------------------------------

TPickListEdit::TPickListEdit(const QStringList& items, const TNumberMode* numbers, QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The combo box's own handling of Enter would otherwise add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert); // a typed value is stored, not added to the list
    passRecordUndo(this); // the box has the focus and hands keys to its line
    addItems(items);
    // No item is selected until a value is shown.
    setCurrentIndex(-1);
    if (numbers) {
        m_numbers = true;
        m_mode = *numbers;
        lineEdit()->setValidator(makeNumberValidator(m_mode, this));
    }
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        QVariant number;
        // In number mode, non-empty text that does not parse is not reported; empty text is
        // reported, because it means null.
        if (m_showing || (m_numbers && !text.trimmed().isEmpty() && !TNumberEdit::ParseNumber(text, m_mode, &number)))
            return; // not a number yet
        ReportEdited();
    });
}

void TPickListEdit::ShowValue(const QVariant& value)
{
    const QString text = value.isNull() ? QString()
                         : m_numbers    ? TNumberEdit::EditText(value, m_mode)
                                        : value.toString();
    if (text == currentText())
        return;
    QScopedValueRollback<bool> guard(m_showing, true);
    // Selects the matching item, or none when the text is not in the list; setEditText then shows
    // the text either way.
    setCurrentIndex(findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    setEditText(text);
    showStart(lineEdit());
}

QVariant TPickListEdit::Value() const
{
    const QString text = currentText();
    // In number mode, whitespace alone is null; in text mode only a truly empty text is, and
    // spaces are kept.
    if (text.trimmed().isEmpty() && (m_numbers || text.isEmpty()))
        return QVariant();
    QVariant number;
    if (m_numbers)
        return TNumberEdit::ParseNumber(text, m_mode, &number) ? number : QVariant();
    return text;
}

// A length of 0 or less means no limit of its own, so Qt's default maximum is used.
void TPickListEdit::SetMaxLength(int length) { lineEdit()->setMaxLength(length > 0 ? length : 32767); }

// --- TMemoEdit ---------------------------------------------------------------

TMemoEdit::TMemoEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab leaves the memo instead of being typed into it.
    setTabChangesFocus(true);
    passRecordUndo(this);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            ReportEdited();
    });
}

void TMemoEdit::ShowValue(const QVariant& value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    if (text == toPlainText())
        return;
    QScopedValueRollback<bool> guard(m_showing, true);
    setPlainText(text);
}

QVariant TMemoEdit::Value() const
{
    const QString text = toPlainText();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// --- TDateEdit ---------------------------------------------------------------

TDateEdit::TDateEdit(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setToolTip(tr("Choose a date"));
    // A square button as wide as the line is high.
    m_button->setFixedWidth(m_edit->sizeHint().height());
    m_edit->setPlaceholderText(QString());
    // Focus given to the widget goes to its line edit.
    setFocusProxy(m_edit);
    setFocusPolicy(m_edit->focusPolicy());
    // The filter (eventFilter below) opens the calendar from the keyboard and restores the text on
    // focus loss.
    m_edit->installEventFilter(this);
    passRecordUndo(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &TDateEdit::userTyped);
    connect(m_button, &QToolButton::clicked, this, &TDateEdit::ShowCalendar);
}

QSize TDateEdit::sizeHint() const
{
    const QSize edit = m_edit->sizeHint();
    return QSize(edit.width() + m_button->width(), edit.height());
}

QSize TDateEdit::minimumSizeHint() const { return QSize(m_button->width() * 2, m_edit->minimumSizeHint().height()); }

QString TDateEdit::DisplayFormat()
{
    // A short format with month names is replaced by year-month-day, and a two-digit year is
    // widened: dd.MM.yy becomes dd.MM.yyyy.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1String("MMM")))
        return QStringLiteral("yyyy-MM-dd"); // month names are no way to type a date
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QDate TDateEdit::ParseDate(const QString& text)
{
    const QString s = text.trimmed();
    const QLocale locale;
    // Formats are tried in this order and the first valid result wins.
    const QStringList formats = {DisplayFormat(), QStringLiteral("yyyy-MM-dd"), locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat)};
    for (const QString& format : formats) {
        if (!format.contains(QLatin1String("yyyy")))
            continue; // two-digit years are too easily misread
        // A year below 100 is refused as a misreading.
        const QDate date = locale.toDate(s, format);
        // A two-digit year would be read as the first century.
        if (date.isValid() && date.year() >= 100)
            return date;
    }
    return QDate();
}

void TDateEdit::showDate(const QDate& date)
{
    // The date is kept even when the text is unchanged, so Value follows every call.
    m_date = date;
    const QString text = date.isValid() ? date.toString(DisplayFormat()) : QString();
    if (text == m_edit->text())
        return;
    QScopedValueRollback<bool> guard(m_showing, true);
    m_edit->setText(text);
    showStart(m_edit);
}

void TDateEdit::ShowValue(const QVariant& value)
{
    QDate date;
    if (!value.isNull())
        date = value.typeId() == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
    showDate(date);
}

QVariant TDateEdit::Value() const { return m_date.isValid() ? QVariant(m_date) : QVariant(); }

void TDateEdit::userTyped(const QString& text)
{
    if (m_showing)
        return;
    if (text.trimmed().isEmpty()) {
        m_date = QDate();
    } else {
        const QDate date = ParseDate(text);
        if (!date.isValid())
            return; // not a date yet
        m_date = date;
    }
    ReportEdited();
}

void TDateEdit::PickDate(const QDate& date)
{
    if (m_popup)
        m_popup->hide();
    if (!date.isValid())
        return;
    {
        // Guarded so that userTyped does not parse and report the same date again.
        QScopedValueRollback<bool> guard(m_showing, true);
        m_edit->setText(date.toString(DisplayFormat()));
    }
    m_date = date;
    m_edit->setFocus();
    // Exactly one report for a picked date.
    ReportEdited();
}

void TDateEdit::ShowCalendar()
{
    if (!isEnabled())
        return;
    // Built once and reused; both a click and Enter on a day pick the date.
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto* box = new QVBoxLayout(m_popup);
        box->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setGridVisible(true);
        box->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &TDateEdit::PickDate);
        connect(m_calendar, &QCalendarWidget::activated, this, &TDateEdit::PickDate);
    }
    // Opens at the current date, or at today when there is none.
    const QDate shown = m_date.isValid() ? m_date : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    m_popup->adjustSize();
    // Placed just below the widget, in global coordinates.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_calendar->setFocus();
}

bool TDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // F4 or Alt+Down opens the calendar, and the key goes no further.
            if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
                ShowCalendar();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A text that is not a date gives way to the last date.
            if (!m_edit->text().trimmed().isEmpty() && ParseDate(m_edit->text()) != m_date)
                showDate(m_date);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- TCheckEdit --------------------------------------------------------------

TCheckEdit::TCheckEdit(QWidget* parent) : QCheckBox(parent)
{
    // clicked fires only for user clicks, not for setChecked, so ShowValue needs no guard.
    connect(this, &QCheckBox::clicked, this, [this] { ReportEdited(); });
}

// A null value shows as unchecked.
void TCheckEdit::ShowValue(const QVariant& value) { setChecked(!value.isNull() && value.toBool()); }

// --- TPictureEdit ------------------------------------------------------------

TPictureEdit::TPictureEdit(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // Clicking focuses the picture for its keys.
    setFocusPolicy(Qt::ClickFocus); // Tab passes it by
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

// Only the first three bytes are compared; the rest of the data is not checked.
bool TPictureEdit::IsJpeg(const QByteArray& bytes) { return bytes.startsWith("\xFF\xD8\xFF"); }

QByteArray TPictureEdit::JpegBytes(const QImage& image)
{
    // JPEG has no transparency: what is transparent becomes white, not black.
    QImage flat(image.size(), QImage::Format_RGB32);
    // The image is painted over white, so transparent pixels come out white.
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 90; an encoding failure throws instead of storing empty bytes.
    if (!flat.save(&buffer, "JPEG", 90))
        throw Exception("The picture cannot be stored as JPEG.");
    return bytes;
}

void TPictureEdit::setBytes(const QByteArray& bytes)
{
    m_bytes = bytes;
    // Decoding is deferred to the next paint.
    m_image = QImage();
    m_decoded = false;
    update();
}

void TPictureEdit::ShowValue(const QVariant& value)
{
    const QByteArray bytes = value.isNull() ? QByteArray() : value.toByteArray();
    // Equal bytes keep the decoded image instead of throwing it away.
    if (bytes.size() == m_bytes.size() && bytes == m_bytes)
        return;
    setBytes(bytes);
}

QVariant TPictureEdit::Value() const { return m_bytes.isEmpty() ? QVariant() : QVariant(m_bytes); }

void TPictureEdit::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception::fmt(tr("Cannot open %1: %2"), QDir::toNativeSeparators(path), file.errorString());
    const QByteArray bytes = file.readAll();
    QImage image;
    // The file must decode as a picture. JPEG data is stored byte for byte, and anything else is
    // encoded again as JPEG.
    if (!image.loadFromData(bytes))
        throw Exception::fmt(tr("%1 does not hold a picture that can be read."), QFileInfo(path).fileName());
    setBytes(IsJpeg(bytes) ? bytes : JpegBytes(image));
    ReportEdited();
}

void TPictureEdit::SetImage(const QImage& image)
{
    // A null image leaves the picture as it is and reports nothing.
    if (image.isNull())
        return;
    setBytes(JpegBytes(image));
    ReportEdited();
}

void TPictureEdit::Paste()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    const QByteArray jpeg = mime->data(QStringLiteral("image/jpeg"));
    // Raw JPEG data on the clipboard is preferred, because it is stored without being encoded
    // again.
    if (IsJpeg(jpeg)) {
        setBytes(jpeg);
        ReportEdited();
        return;
    }
    // When the clipboard holds neither, nothing happens.
    if (mime->hasImage())
        SetImage(qvariant_cast<QImage>(mime->imageData()));
}

void TPictureEdit::Clear()
{
    // Clearing an empty picture reports no edit.
    if (m_bytes.isEmpty())
        return;
    setBytes(QByteArray());
    ReportEdited();
}

void TPictureEdit::Copy() const
{
    QImage image;
    // Bytes that do not decode put nothing on the clipboard.
    if (!image.loadFromData(m_bytes))
        return;
    auto* mime = new QMimeData;
    mime->setImageData(image);
    // Both forms are offered: an image for other programs and the raw bytes for pasting back
    // unchanged.
    mime->setData(QStringLiteral("image/jpeg"), m_bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TPictureEdit::SaveToFile(const QString& path) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_bytes) != m_bytes.size() || !file.commit())
        throw Exception::fmt(tr("Cannot write %1: %2"), QDir::toNativeSeparators(path), file.errorString());
}

void TPictureEdit::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_bytes.isEmpty())
        return;
    // Decodes at most once per value; a failed decode stays null and is not retried.
    if (!m_decoded) {
        m_image.loadFromData(m_bytes);
        m_decoded = true;
    }
    if (m_image.isNull())
        return;
    const QRect area = contentsRect().adjusted(2, 2, -2, -2);
    // Fitted inside a 2 px inset keeping proportions, and centred.
    QSize size = m_image.size().scaled(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(area.center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

void TPictureEdit::failed(const QString& message) { QMessageBox::warning(this, QApplication::applicationDisplayName(), message); }

void TPictureEdit::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Load Picture"), QString(),
                                                      tr("Pictures (*.jpg *.jpeg *.png *.bmp *.gif);;All Files (*)"));
    if (path.isEmpty())
        return;
    // Load errors are shown as a warning instead of passing to the caller.
    try {
        LoadFromFile(path);
    } catch (const Exception& e) {
        failed(e.message());
    }
}

void TPictureEdit::chooseSaveFile()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Picture As"), QString(), tr("JPEG Pictures (*.jpg)"));
    if (path.isEmpty())
        return;
    try {
        SaveToFile(path);
    } catch (const Exception& e) {
        failed(e.message());
    }
}

void TPictureEdit::contextMenuEvent(QContextMenuEvent* event)
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Paste is offered when the clipboard holds an image or JPEG data.
    const bool canPaste = mime && (mime->hasImage() || mime->hasFormat(QStringLiteral("image/jpeg")));
    QMenu menu(this);
    menu.addAction(tr("&Load..."), this, &TPictureEdit::chooseFile);
    menu.addAction(tr("&Save As..."), this, &TPictureEdit::chooseSaveFile)->setEnabled(HasPicture());
    menu.addSeparator();
    menu.addAction(tr("&Copy"), this, &TPictureEdit::Copy)->setEnabled(HasPicture());
    menu.addAction(tr("&Paste"), this, &TPictureEdit::Paste)->setEnabled(canPaste);
    menu.addAction(tr("C&lear"), this, &TPictureEdit::Clear)->setEnabled(HasPicture());
    menu.exec(event->globalPos());
}

void TPictureEdit::keyPressEvent(QKeyEvent* event)
{
    // Delete and Backspace clear the picture; other keys go to the frame.
    if (event->matches(QKeySequence::Paste))
        Paste();
    else if (event->matches(QKeySequence::Copy))
        Copy();
    else if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        Clear();
    else
        QFrame::keyPressEvent(event);
}

void TPictureEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    // A double-click opens the load dialog, like Load in the menu.
    chooseFile();
}
