#include "uCollation.h"

#include <QString>

#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

// Eight bytes at a time: a column's texts are looked at whole.
bool IsAsciiText(const char* s, qsizetype n)
{
    qsizetype k = 0;
    for (; k + 8 <= n; k += 8) {
        quint64 w;
        std::memcpy(&w, s + k, 8);
        if (w & 0x8080808080808080ull)
            return false;
    }
    for (; k < n; ++k)
        if (static_cast<unsigned char>(s[k]) >= 0x80)
            return false;
    return true;
}

namespace {

template <typename Bytes>
void appendFolded(Bytes& out, const char* s, qsizetype n)
{
    const size_t start = size_t(out.size());
    out.resize(start + size_t(n));
    if (CopyFoldedAscii(out.data() + start, s, size_t(n)))
        return;
    out.resize(start);
    const QByteArray folded = QString::fromUtf8(s, n).toCaseFolded().toUtf8();
    out.append(folded.constData(), folded.size());
}

} // namespace

bool CopyFoldedAscii(char* out, const char* in, size_t n)
{
    constexpr quint64 high = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, in + i, 8);
        if (w & high)
            return false;
        // With every byte below 0x80 no sum carries into the next byte: the
        // high bit tells b >= 'A' in the first sum and b > 'Z' in the second.
        const quint64 upper = (w + 0x3f3f3f3f3f3f3f3full) & ~(w + 0x2525252525252525ull) & high;
        w |= upper >> 2;
        std::memcpy(out + i, &w, 8);
    }
    for (; i < n; ++i) {
        const char c = in[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        out[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    return true;
}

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
    m_name = locale.bcp47Name().replace('-', '_').toLatin1();
    m_collator = ucol_open(m_name.constData(), &status);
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

namespace {

// Whether an ASCII character is part of a contraction or expands.
bool asciiContractsOrExpands(const UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
    USet* contractions = uset_openEmpty();
    USet* expansions = uset_openEmpty();
    ucol_getContractionsAndExpansions(collator, contractions, expansions, true, &status);
    bool found = U_FAILURE(status);
    for (UChar32 c = 0; c < 0x80 && !found; ++c)
        found = uset_contains(expansions, c);
    UChar text[64];
    for (int32_t i = 0; i < uset_getItemCount(contractions) && !found; ++i) {
        UChar32 start = 0, end = 0;
        UErrorCode itemStatus = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions, i, &start, &end, text, 64, &itemStatus);
        if (U_FAILURE(itemStatus) || length > 64) {
            found = true; // too long to look at: not taken for plain
            break;
        }
        if (length == 0) {
            found = start < 0x80; // single characters that start contractions
            continue;
        }
        bool ascii = true;
        for (int32_t k = 0; k < length; ++k)
            ascii = ascii && text[k] < 0x80;
        found = ascii;
    }
    uset_close(contractions);
    uset_close(expansions);
    return found;
}

// Each ASCII character's sort key, alone: its primary weight before the
// level separator (byte 1), its secondary weight after it. With no
// contraction or expansion on ASCII and one secondary weight for all,
// texts compare by their characters' primary weights one after the other,
// which the characters' ranks among those weights order alike.
bool rankAscii(const UCollator* collator, unsigned char* ranks)
{
    if (asciiContractsOrExpands(collator))
        return false;
    std::string primary[128];
    std::string commonSecondary;
    for (int c = 0; c < 128; ++c) {
        const UChar text = UChar(c);
        uint8_t key[64];
        const int32_t made = ucol_getSortKey(collator, &text, 1, key, int32_t(sizeof key));
        if (made <= 0 || made > int32_t(sizeof key))
            return false;
        const std::string whole(reinterpret_cast<const char*>(key), size_t(made) - 1); // without the closing 0
        const size_t level = whole.find('\x01');
        if (level == std::string::npos)
            return false;
        primary[c] = whole.substr(0, level);
        const std::string secondary = whole.substr(level + 1);
        if (primary[c].empty()) {
            if (!secondary.empty())
                return false; // weighs at the second level only
            continue;
        }
        if (commonSecondary.empty())
            commonSecondary = secondary;
        if (secondary != commonSecondary)
            return false;
    }
    std::vector<std::string> weights;
    for (const std::string& p : primary)
        if (!p.empty())
            weights.push_back(p);
    std::sort(weights.begin(), weights.end());
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    for (int c = 0; c < 128; ++c)
        if (!primary[c].empty())
            ranks[c] = static_cast<unsigned char>(std::lower_bound(weights.begin(), weights.end(), primary[c]) - weights.begin() + 1);
    return true;
}

// The ranks of a locale's ASCII characters, worked out once per process:
// looking through a collation's contractions takes 10-25 ms.
const TAsciiRanks& asciiRanksOf(const QByteArray& name, const UCollator* collator)
{
    static std::mutex mutex;
    static std::map<QByteArray, TAsciiRanks> known; // entries stay where they are
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(name);
    if (it == known.end()) {
        TAsciiRanks ranks;
        ranks.usable = rankAscii(collator, ranks.rank);
        it = known.emplace(name, ranks).first;
    }
    return it->second;
}

} // namespace

bool TCollation::HasAsciiKeys() const
{
    if (!m_collator)
        return true;
    if (!m_ascii)
        m_ascii = &asciiRanksOf(m_name, m_collator);
    return m_ascii->usable;
}

void TCollation::AppendAsciiKey(std::string& out, const char* ascii, qsizetype length) const
{
    if (!m_collator) {
        AppendFolded(out, ascii, length);
        return;
    }
    const size_t start = out.size();
    out.resize(start + size_t(length));
    char* d = out.data() + start;
    for (qsizetype k = 0; k < length; ++k) {
        const unsigned char rank = m_ascii->rank[static_cast<unsigned char>(ascii[k]) & 0x7f];
        if (rank)
            *d++ = char(rank);
    }
    out.resize(size_t(d - out.data()));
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
