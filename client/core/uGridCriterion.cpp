/*
 * Turns what a user types into a grid column's criterion cell into a TGridCriterion for that
 * column's kind, and describes it back for display. Parse strips a leading comparison operator,
 * then reads the operand as the kind needs: a yes/no flag, a number (locale first, then C), a date
 * period as packed from and to, or folded text for Contains when no operator was typed. An operand
 * that does not read gives Never, with the typed operator kept in number so Describe can repeat
 * the text as typed. Matches turns the sign of a comparison result into the verdict of the six
 * comparison operators.
 */
#include "uGridCriterion.h"

#include "uColumnStore.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <cstring>

namespace {

bool isNumberKind(ColumnKind k) { return k == ColumnKind::Integer || k == ColumnKind::Double || k == ColumnKind::Currency; }
bool isTextKind(ColumnKind k) { return k == ColumnKind::Text || k == ColumnKind::Memo; }

// yes/no as typed: the words yes, true, no, false or a start of one, 1 or 0.
bool readFlag(const QString& text, bool* flag)
{
    // Case folding lets YES, True or N read like their lower-case forms.
    const QString t = text.toCaseFolded();
    if (t == QLatin1String("1")) {
        *flag = true;
        return true;
    }
    if (t == QLatin1String("0")) {
        *flag = false;
        return true;
    }
    // Any start of a word counts: y, tr and fal all read.
    for (const char* word : {"yes", "true"})
        if (QLatin1String(word).startsWith(t)) {
            *flag = true;
            return true;
        }
    for (const char* word : {"no", "false"})
        if (QLatin1String(word).startsWith(t)) {
            *flag = false;
            return true;
        }
    return false;
}

bool readNumber(const QString& text, double* number)
{
    bool ok = false;
    *number = QLocale().toDouble(text, &ok);
    if (!ok)
        *number = QLocale::c().toDouble(text, &ok);
    return ok;
}

qint64 packDate(const QDate& d) { return TColumnStore::PackDateTime(QDateTime(d, QTime(0, 0))); }

// A two-digit year read by the locale's short format lands in the 1900s;
// take the century that puts it nearest to now instead.
QDate nearCentury(const QDate& d)
{
    const int now = QDate::currentDate().year();
    const int yy = d.year() % 100;
    // Example: in 2024, 30 gives 2030 (not past 2044) and 50 gives 1950.
    const int year = 2000 + yy <= now + 20 ? 2000 + yy : 1900 + yy;
    return QDate(year, d.month(), d.day());
}

// The period a date as typed names: a year, a month or a day, as packed
// date-times from (inclusive) to (exclusive).
bool readPeriod(const QString& text, qint64* from, qint64* to)
{
    // A four-digit year, optionally followed by a month and a day of one or two digits each.
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})(?:-(\d{1,2})(?:-(\d{1,2}))?)?$)"));
    const QRegularExpressionMatch m = iso.match(text);
    if (m.hasMatch()) {
        const int y = m.captured(1).toInt();
        if (m.captured(2).isEmpty()) {
            *from = packDate(QDate(y, 1, 1));
            *to = packDate(QDate(y + 1, 1, 1));
            return true;
        }
        // Example: 2024-5 names May 1 up to June 1.
        const int mo = m.captured(2).toInt();
        if (m.captured(3).isEmpty()) {
            const QDate first(y, mo, 1);
            // A month such as 13 makes no valid date and the text fails.
            if (!first.isValid())
                return false;
            *from = packDate(first);
            *to = packDate(first.addMonths(1));
            return true;
        }
        const QDate day(y, mo, m.captured(3).toInt());
        if (!day.isValid())
            return false;
        *from = packDate(day);
        *to = packDate(day.addDays(1));
        return true;
    }
    const QLocale locale;
    QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    QDate day;
    // A short format with a two-digit year is first tried with four digits, so a typed four-digit
    // year reads as typed.
    if (!shortFormat.contains(QLatin1String("yyyy")))
        day = locale.toDate(text, QString(shortFormat).replace(QLatin1String("yy"), QLatin1String("yyyy")));
    if (!day.isValid()) {
        day = locale.toDate(text, shortFormat);
        // Only the two-digit read moves the year to the nearest century.
        if (day.isValid() && !shortFormat.contains(QLatin1String("yyyy")))
            day = nearCentury(day);
    }
    if (!day.isValid())
        return false;
    *from = packDate(day);
    *to = packDate(day.addDays(1));
    return true;
}

// The operators a criterion may begin with, longest first where one begins
// another; the first spelling of each is the one a description uses.
const struct {
    // The table is searched in order, so <> and <= must come before <, and >= before >; != is a
    // second spelling of NotEqual that opText never returns.
    const char* text;
    TGridCriterion::Op op;
} kOperators[] = {{"<>", TGridCriterion::NotEqual}, {"!=", TGridCriterion::NotEqual},  {"<=", TGridCriterion::LessEqual},
                  {">=", TGridCriterion::GreaterEqual}, {"=", TGridCriterion::Equal}, {"<", TGridCriterion::Less},
                  {">", TGridCriterion::Greater}};

QString opText(TGridCriterion::Op op)
{
    for (const auto& o : kOperators)
        if (o.op == op)
            return QString::fromLatin1(o.text);
    // Ops not in the table, such as None or Contains, give empty text.
    return QString();
}

} // namespace

// --- TGridCriterion ----------------------------------------------------------

TGridCriterion TGridCriterion::Parse(const QString& text, ColumnKind kind)
{
    TGridCriterion c;
    c.kind = kind;
    const QString t = text.trimmed();
    // Blank input yields a criterion carrying only its kind.
    if (t.isEmpty())
        return c;
    Op op = None;
    c.operand = t;
    // The first table entry that begins the text wins, so <=5 reads as LessEqual with operand 5.
    for (const auto& o : kOperators)
        if (t.startsWith(QLatin1String(o.text))) {
            op = o.op;
            c.operand = t.mid(int(std::strlen(o.text))).trimmed();
            break;
        }
    if (op != None && c.operand.isEmpty()) {
        // A bare = means blank and a bare <> not blank; any other bare operator gives None.
        c.op = op == Equal ? Blank : (op == NotEqual ? NotBlank : None);
        return c;
    }
    auto contains = [&c]() {
        c.op = Contains;
        c.folded = TColumnStore::FoldText(c.operand);
        return c;
    };
    // Yes/no accepts only no operator, = or <>, with a readable flag; anything else is Never.
    if (kind == ColumnKind::YesNo) {
        c.op = (op == None || op == Equal || op == NotEqual) && readFlag(c.operand, &c.flag) ? (op == NotEqual ? NotEqual : Equal) : Never;
        if (c.op == Never)
            c.flag = op != None; // remembers for Describe that an operator was typed
        // The typed operator is kept in number in every yes/no case, for Describe.
        c.number = op;
        return c;
    }
    if (op == None)
        return contains();
    c.op = op;
    // Number kinds need a readable number and dates a readable period; other kinds keep the
    // operand as typed with the operator.
    if (isNumberKind(kind) && !readNumber(c.operand, &c.number)) {
        c.op = Never;
        c.number = op;
    } else if (kind == ColumnKind::DateTime && !readPeriod(c.operand, &c.from, &c.to)) {
        c.op = Never;
        c.number = op;
    }
    return c;
}

QString TGridCriterion::Describe(const QString& caption) const
{
    // Text kinds and any kind that is not yes/no, number or date show their value in quotes.
    const bool quoted = isTextKind(kind) || (kind != ColumnKind::YesNo && !isNumberKind(kind) && kind != ColumnKind::DateTime);
    switch (op) {
    case None:
        return QString();
    case Contains:
        return QStringLiteral("%1 contains \"%2\"").arg(caption, operand);
    case Blank:
        return QStringLiteral("%1 is blank").arg(caption);
    case NotBlank:
        return QStringLiteral("%1 is not blank").arg(caption);
    case Never: {
        // An untyped operator gives empty text and shows as =. Example: <abc on a number column
        // reads Price < "abc".
        const QString typed = opText(Op(int(number)));
        return QStringLiteral("%1 %2 \"%3\"").arg(caption, typed.isEmpty() ? QStringLiteral("=") : typed, operand);
    }
    default:
        break;
    }
    QString value = operand;
    if (kind == ColumnKind::YesNo)
        value = flag ? QStringLiteral("Yes") : QStringLiteral("No");
    else if (quoted)
        value = QLatin1Char('"') + operand + QLatin1Char('"');
    return QStringLiteral("%1 %2 %3").arg(caption, opText(op), value);
}

bool TGridCriterion::Matches(int c) const
{
    // c is the sign of a comparison: negative, zero or positive.
    switch (op) {
    case Equal:
        return c == 0;
    case NotEqual:
        return c != 0;
    case Less:
        return c < 0;
    case LessEqual:
        return c <= 0;
    case Greater:
        return c > 0;
    case GreaterEqual:
        return c >= 0;
    // None, Contains, Blank, NotBlank and Never all give false here, so Matches decides only the
    // six comparison operators.
    default:
        return false;
    }
}
