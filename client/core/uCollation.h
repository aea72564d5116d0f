#pragma once
// The order of texts ignoring case, as the grid sorts and groups them: the
// collation of the user's locale (through ICU, set up as QCollator sets it up
// for a case-insensitive compare) or, in the C locale, the case-folded texts
// byte by byte.
//
// Sort keys are byte strings that compare with memcmp (a shorter key before a
// longer one it begins) exactly as Compare compares the texts, and that are
// equal exactly when the texts are equal ignoring case. Making keys of many
// texts and sorting those is several times faster than comparing the texts.
//
// One object is not to be used by two threads at once; make one per thread.
// Nothing here throws: a locale ICU cannot open falls back to the C order.
#include <QByteArray>
#include <QLocale>
#include <QStringView>
#include <string>
#include <vector>

struct UCollator;

// A collation's ranks of the ASCII characters (TCollation::AppendAsciiKey).
struct TAsciiRanks {
    bool usable = false;
    unsigned char rank[128] = {}; // 0: ignored (control characters)
};

class TCollation {
public:
    explicit TCollation(const QLocale& locale = QLocale());
    ~TCollation();
    TCollation(const TCollation&) = delete;
    TCollation& operator=(const TCollation&) = delete;

    // Whether this is the C order (case-folded UTF-8, byte by byte).
    bool IsPlain() const { return !m_collator; }
    // Appends the sort key of UTF-8 text.
    void AppendKey(std::string& out, const char* utf8, qsizetype length);
    // Whether AppendAsciiKey can be used: the C order, or a collation in
    // which every ASCII character weighs one character of its own (no
    // contraction like Danish "aa", no expansion), accents alike.
    // Looked into when first asked.
    bool HasAsciiKeys() const;
    // Appends a key of ASCII text: one byte per character that counts, its
    // rank among the characters' weights. These keys order ASCII texts as
    // AppendKey's keys do, many times faster, but only among themselves:
    // keys of one kind or the other are never to be compared. Only once
    // HasAsciiKeys said yes (it sets up the ranks, so call it before
    // sharing the collation between threads).
    void AppendAsciiKey(std::string& out, const char* ascii, qsizetype length) const;
    // <0, 0 or >0 as a sorts before, with or after b.
    int Compare(QStringView a, QStringView b) const;

private:
    UCollator* m_collator = nullptr;
    QByteArray m_name;                            // the locale ICU opened
    mutable const TAsciiRanks* m_ascii = nullptr; // HasAsciiKeys: null until looked into
    std::vector<char16_t> m_utf16; // AppendKey's text in UTF-16
};

bool IsAsciiText(const char* utf8, qsizetype length);
// Copies ASCII text in lower case, eight bytes at a time: false (and out
// undefined) if a byte is not ASCII. A million titles take a few
// milliseconds instead of tens.
bool CopyFoldedAscii(char* out, const char* in, size_t n);
// Appends the case-folded form of UTF-8 text; ASCII without decoding.
void AppendFolded(QByteArray& out, const char* utf8, qsizetype length);
void AppendFolded(std::string& out, const char* utf8, qsizetype length);

// Memcmp order of two sort keys, a shorter one before a longer one it begins.
inline int CompareKeys(const char* a, size_t aLength, const char* b, size_t bLength)
{
    const size_t common = aLength < bLength ? aLength : bLength;
    const int c = common ? __builtin_memcmp(a, b, common) : 0;
    if (c)
        return c;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}
