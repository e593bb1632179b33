#include "platform/NamePattern.h"

#include <QList>
#include <array>
#include <cstring>
#include <vector>

struct NamePattern::Token
{
    enum Kind
    {
        Literal,
        AnyOne,
        AnyRun,
        Digit,
        Set
    } kind = Literal;
    char32_t ch = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool Matches(char32_t c) const
    {
        switch (kind) {
        case Literal:
            return c == ch;
        case AnyOne:
            return true;
        case Digit:
            return c >= U'0' && c <= U'9';
        case Set: {
            bool in = false;
            for (const auto& r : ranges)
                if (c >= r.first && c <= r.second)
                    in = true;
            return in != negated;
        }
        // MatchFolded handles a run itself, since it spans any number of characters rather than
        // testing one.
        case AnyRun:
            break;
        }
        return false;
    }
};

namespace {

using Token = NamePattern::Token;

std::vector<Token> Compile(const QList<uint>& p)
{
    std::vector<Token> out;
    for (qsizetype i = 0; i < p.size(); ++i) {
        Token t;
        const char32_t c = p[i];
        if (c == U'*') {
            // Adjacent stars match the same names as one, so collapsing them saves a pass over the
            // name.
            if (!out.empty() && out.back().kind == Token::AnyRun)
                continue;
            t.kind = Token::AnyRun;
        } else if (c == U'?') {
            t.kind = Token::AnyOne;
        } else if (c == U'#') {
            t.kind = Token::Digit;
        } else if (c == U'[') {
            qsizetype close = -1;
            // The first character after "[" or "[!" belongs to the list even when it is "]".
            qsizetype start = i + 1;
            bool neg = false;
            if (start < p.size() && p[start] == U'!') {
                neg = true;
                ++start;
            }
            // The search begins one past start, so "[]a]" closes at index 3 and lists "]" and "a".
            for (qsizetype j = start + 1; j < p.size(); ++j)
                if (p[j] == U']') {
                    close = j;
                    break;
                }
            if (close < 0 || start >= p.size()) {
                // Only the bracket becomes a literal; the characters after it are compiled as
                // usual, so in "[a*" the star is still a run.
                t.ch = c;
            } else {
                t.kind = Token::Set;
                t.negated = neg;
                for (qsizetype j = start; j < close; ++j) {
                    // A "-" makes a range only with a character on both sides inside the list:
                    // "[a-c]" is one range, while "[a-]" lists "a" and "-".
                    if (j + 2 < close && p[j + 1] == U'-') {
                        char32_t a = p[j], b = p[j + 2];
                        if (a > b)
                            std::swap(a, b);
                        t.ranges.emplace_back(a, b);
                        j += 2;
                    } else {
                        t.ranges.emplace_back(p[j], p[j]);
                    }
                }
                i = close;
            }
        } else {
            t.ch = c;
        }
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace

namespace {

// The folded characters of a name: ASCII folds to lower case in place, any
// other text goes through Unicode case folding.
struct FoldedName
{
    std::vector<char32_t> chars;

    void FromQString(const QString& name)
    {
        chars.clear();
        bool ascii = true;
        for (const QChar c : name)
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            for (const QChar c : name) {
                const char16_t u = c.unicode();
                chars.push_back(u >= u'A' && u <= u'Z' ? u + 32 : u);
            }
            return;
        }
        for (const uint u : name.toCaseFolded().toUcs4())
            chars.push_back(u);
    }

    void FromUtf8(const char* s, qsizetype n)
    {
        chars.clear();
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = static_cast<unsigned char>(s[i]);
            if (b >= 0x80) {
                // Starts over on the whole name, dropping the ASCII characters gathered so far,
                // because FromQString clears chars first.
                FromQString(QString::fromUtf8(s, n));
                return;
            }
            chars.push_back(b >= 'A' && b <= 'Z' ? b + 32 : b);
        }
    }
};

thread_local FoldedName tFolded;

// Every token but "*" takes exactly one character, so the pattern is runs of
// fixed length between stars. The leftmost place of each run leaves the most
// name for the runs after it, so each is put at the first place it fits; a
// run before the first star sits at the start, one after the last at the end.
// At most characters x tokens steps, and for "*text*" about one per character.
// findLead(s, n, from, last, lead) gives the first place in [from, last]
// whose character folds to lead (any place when lead is 0), else kNowhere.
constexpr size_t kNowhere = size_t(-1);

template <typename Char, typename Fold, typename FindLead>
bool MatchSegments(const std::vector<Token>& tokens, const std::vector<NamePattern::Segment>& segments,
                   bool hasStar, bool starFirst, bool starLast, const Char* s, size_t n, Fold fold,
                   FindLead findLead)
{
    const auto fits = [&](const NamePattern::Segment& g, size_t at) {
        for (size_t k = 0; k < g.length; ++k)
            if (!tokens[g.first + k].Matches(fold(s[at + k])))
                return false;
        return true;
    };
    if (!hasStar)
        return segments.empty() ? n == 0 : (segments.front().length == n && fits(segments.front(), 0));
    size_t from = 0;
    size_t next = 0;
    size_t end = segments.size();
    if (!starFirst) {
        const NamePattern::Segment& g = segments.front();
        if (g.length > n || !fits(g, 0))
            return false;
        from = g.length;
        next = 1;
    }
    if (!starLast && end > next)
        --end; // placed at the end below
    for (; next < end; ++next) {
        const NamePattern::Segment& g = segments[next];
        if (from + g.length > n)
            return false;
        const size_t last = n - g.length;
        // Most places fail on their first character: look for that alone first.
        size_t at = findLead(s, n, from, last, g.lead);
        while (at != kNowhere && !fits(g, at))
            at = at == last ? kNowhere : findLead(s, n, at + 1, last, g.lead);
        if (at == kNowhere)
            return false;
        from = at + g.length;
    }
    if (!starLast && end < segments.size()) {
        const NamePattern::Segment& g = segments.back();
        return g.length <= n - from && fits(g, n - g.length);
    }
    return true;
}

// ASCII bytes folded to lower case, by table: the match folds every byte it
// compares.
constexpr auto kAsciiFolded = [] {
    std::array<char32_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[size_t(b)] = char32_t(b >= 'A' && b <= 'Z' ? b + 32 : b);
    return t;
}();

// The character by character look for a segment's first character.
template <typename Char, typename Fold>
size_t FindLeadEach(const Char* s, size_t from, size_t last, char32_t lead, Fold fold)
{
    if (lead == 0)
        return from;
    for (size_t at = from; at <= last; ++at)
        if (fold(s[at]) == lead)
            return at;
    return kNowhere;
}

// The same in ASCII bytes, eight at a time: a byte folds to a lower-case
// letter exactly when it is that letter with the 0x20 bit set or not; any
// other lead folds from itself alone.
size_t FindAsciiLead(const unsigned char* s, size_t n, size_t from, size_t last, char32_t lead)
{
    if (lead == 0)
        return from;
    if (lead >= 0x80)
        return kNowhere;
    const bool letter = lead >= U'a' && lead <= U'z';
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kLow = kOnes * 0x7f;
    constexpr quint64 kHigh = kOnes * 0x80;
    const quint64 caseBits = letter ? kOnes * 0x20 : 0;
    const quint64 wanted = kOnes * quint64(lead);
    // The high bit of each byte that equals the lead, exactly (no carry
    // crosses a byte), the lowest byte first.
    const auto leads = [&](size_t at) {
        quint64 word;
        std::memcpy(&word, s + at, 8);
        const quint64 v = (word | caseBits) ^ wanted;
        return ~(((v & kLow) + kLow) | v) & kHigh;
    };
    const auto place = [last](size_t at, quint64 found) {
        const size_t p = at + size_t(__builtin_ctzll(found) / 8);
        return p <= last ? p : kNowhere;
    };
    size_t at = from;
    for (; at + 8 <= n && at <= last; at += 8)
        if (const quint64 found = leads(at))
            return place(at, found);
    if (at > last)
        return kNowhere;
    if (n >= 8) {
        // The last eight bytes, without those before at.
        const size_t start = n - 8;
        const quint64 found = leads(start) & (~0ULL << (8 * (at - start)));
        return found ? place(start, found) : kNowhere;
    }
    const unsigned char bit = letter ? 0x20 : 0;
    for (; at <= last; ++at)
        if ((s[at] | bit) == lead)
            return at;
    return kNowhere;
}

// Whether the bytes are all ASCII, eight at a time (the last eight may
// overlap the ones before).
bool IsAscii(const char* s, qsizetype n)
{
    const auto high = [s](qsizetype at) {
        quint64 word;
        std::memcpy(&word, s + at, 8);
        return (word & 0x8080808080808080ULL) != 0;
    };
    if (n >= 8) {
        for (qsizetype i = 0; i + 8 <= n; i += 8)
            if (high(i))
                return false;
        return !high(n - 8);
    }
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

NamePattern::NamePattern(const QString& pattern) : tokens_(Compile(pattern.toCaseFolded().toUcs4()))
{
    for (size_t i = 0; i < tokens_.size(); ++i) {
        if (tokens_[i].kind == Token::AnyRun) {
            hasStar_ = true;
            starFirst_ = starFirst_ || i == 0;
            starLast_ = starLast_ || i + 1 == tokens_.size();
        } else if (i == 0 || tokens_[i - 1].kind == Token::AnyRun) {
            segments_.push_back({i, 1, tokens_[i].kind == Token::Literal ? tokens_[i].ch : 0});
        } else {
            ++segments_.back().length;
        }
    }
    // "*text*" of ASCII letters and signs, what the search dialog makes of a
    // plain typed name: looked for as bytes.
    if (starFirst_ && starLast_ && segments_.size() == 1) {
        std::string needle;
        for (size_t i = segments_[0].first; i < segments_[0].first + segments_[0].length; ++i) {
            if (tokens_[i].kind != Token::Literal || tokens_[i].ch >= 0x80)
                return;
            needle.push_back(char(tokens_[i].ch));
        }
        asciiNeedle_ = std::move(needle);
    }
}
NamePattern::~NamePattern() = default;
NamePattern::NamePattern(const NamePattern&) = default;
NamePattern& NamePattern::operator=(const NamePattern&) = default;

bool NamePattern::Matches(const QString& name) const
{
    tFolded.FromQString(name);
    return MatchFolded(tFolded.chars.data(), tFolded.chars.size());
}

bool NamePattern::Matches(const char* utf8, qsizetype length) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    const size_t n = size_t(length);
    if (!asciiNeedle_.empty() && ContainsAscii(bytes, n))
        return true;
    // A name of ASCII bytes (nearly every file name) is matched in place,
    // folding each byte as it is compared: nothing is copied or allocated.
    if (!IsAscii(utf8, length)) {
        tFolded.FromUtf8(utf8, length);
        return MatchFolded(tFolded.chars.data(), tFolded.chars.size());
    }
    if (!asciiNeedle_.empty())
        return false; // an ASCII name without the text
    return MatchSegments(
        tokens_, segments_, hasStar_, starFirst_, starLast_, bytes, n,
        [](unsigned char b) -> char32_t { return kAsciiFolded[b]; }, FindAsciiLead);
}

bool NamePattern::ContainsAscii(const unsigned char* s, size_t n) const
{
    // Folding maps each character on its own and no byte of a longer UTF-8
    // character is ASCII, so the text found in the bytes is in the folded
    // name too. Not finding it proves nothing when the name holds characters
    // that fold to ASCII ones (the Kelvin sign).
    const size_t length = asciiNeedle_.size();
    if (n < length)
        return false;
    const size_t last = n - length;
    const auto lead = char32_t(static_cast<unsigned char>(asciiNeedle_[0]));
    for (size_t at = FindAsciiLead(s, n, 0, last, lead); at != kNowhere;
         at = at == last ? kNowhere : FindAsciiLead(s, n, at + 1, last, lead)) {
        size_t k = 1;
        while (k < length && kAsciiFolded[s[at + k]] == char32_t(static_cast<unsigned char>(asciiNeedle_[k])))
            ++k;
        if (k == length)
            return true;
    }
    return false;
}

bool NamePattern::MatchFolded(const char32_t* s, size_t n) const
{
    const auto same = [](char32_t c) { return c; };
    return MatchSegments(tokens_, segments_, hasStar_, starFirst_, starLast_, s, n, same,
                         [&same](const char32_t* text, size_t, size_t from, size_t last, char32_t lead) {
                             return FindLeadEach(text, from, last, lead, same);
                         });
}

bool MatchNamePattern(const QString& name, const QString& pattern)
{
    return NamePattern(pattern).Matches(name);
}
