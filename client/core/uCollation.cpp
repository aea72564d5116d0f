#include "uCollation.h"

#include <QString>

#include <unicode/ucol.h>

namespace {

} // namespace

bool IsAsciiText(const char* s, qsizetype n)
{
    for (qsizetype k = 0; k < n; ++k)
        if (static_cast<unsigned char>(s[k]) >= 0x80)
            return false;
    return true;
}

namespace {

template <typename Bytes>
void appendFolded(Bytes& out, const char* s, qsizetype n)
{
    if (IsAsciiText(s, n)) {
        const size_t start = size_t(out.size());
        out.append(s, n);
        char* d = out.data() + start;
        for (qsizetype k = 0; k < n; ++k)
            if (d[k] >= 'A' && d[k] <= 'Z')
                d[k] = char(d[k] + ('a' - 'A'));
        return;
    }
    const QByteArray folded = QString::fromUtf8(s, n).toCaseFolded().toUtf8();
    out.append(folded.constData(), folded.size());
}

} // namespace

void AppendFolded(QByteArray& out, const char* utf8, qsizetype length) { appendFolded(out, utf8, length); }
void AppendFolded(std::string& out, const char* utf8, qsizetype length) { appendFolded(out, utf8, length); }

// Set up as QCollator does for a case-insensitive compare, so that the grid
// orders texts as the rest of the program does: the C locale compares code
// points, every other locale opens ICU's collation of its name with the
// secondary strength (accents count, case does not).
TCollation::TCollation(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return;
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
    m_collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        m_collator = nullptr;
        return;
    }
    ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(m_collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(m_collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(m_collator);
        m_collator = nullptr;
    }
}

TCollation::~TCollation()
{
    if (m_collator)
        ucol_close(m_collator);
}

void TCollation::AppendKey(std::string& out, const char* utf8, qsizetype length)
{
    if (!m_collator) {
        AppendFolded(out, utf8, length);
        return;
    }
    // ICU wants UTF-16: ASCII widened in place, anything else decoded by Qt
    // (malformed bytes become U+FFFD, as in every QString of the program).
    QString decoded;
    const char16_t* text = nullptr;
    qsizetype units = length;
    if (IsAsciiText(utf8, length)) {
        m_utf16.resize(size_t(length));
        for (qsizetype k = 0; k < length; ++k)
            m_utf16[size_t(k)] = char16_t(static_cast<unsigned char>(utf8[k]));
        text = m_utf16.data();
    } else {
        decoded = QString::fromUtf8(utf8, length);
        text = reinterpret_cast<const char16_t*>(decoded.utf16());
        units = decoded.size();
    }
    const size_t start = out.size();
    size_t room = size_t(units) * 3 + 16;
    for (;;) {
        out.resize(start + room);
        const int32_t made = ucol_getSortKey(m_collator, reinterpret_cast<const UChar*>(text), int32_t(units),
                                             reinterpret_cast<uint8_t*>(out.data() + start), int32_t(room));
        if (made > 0 && size_t(made) <= room) {
            out.resize(start + size_t(made) - 1); // without the closing 0 byte
            return;
        }
        if (made <= 0) { // cannot happen for a valid collator: the text then orders as empty
            out.resize(start);
            return;
        }
        room = size_t(made);
    }
}

int TCollation::Compare(QStringView a, QStringView b) const
{
    if (m_collator)
        return ucol_strcoll(m_collator, reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                            reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()));
    // Folded as AppendKey folds, so that keys and compare agree.
    QByteArray foldedA, foldedB;
    const QByteArray utf8A = a.toUtf8(), utf8B = b.toUtf8();
    AppendFolded(foldedA, utf8A.constData(), utf8A.size());
    AppendFolded(foldedB, utf8B.constData(), utf8B.size());
    return CompareKeys(foldedA.constData(), size_t(foldedA.size()), foldedB.constData(), size_t(foldedB.size()));
}
