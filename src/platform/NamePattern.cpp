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
            for (qsizetype j = start + 1; j < p.size(); ++j)
                if (p[j] == U']') {
                    close = j;
                    break;
                }
            if (close < 0 || start >= p.size()) {
                t.ch = c;
            } else {
                t.kind = Token::Set;
                t.negated = neg;
                for (qsizetype j = start; j < close; ++j) {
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
template <typename Char, typename Fold>
bool MatchSegments(const std::vector<Token>& tokens, const std::vector<NamePattern::Segment>& segments,
                   bool hasStar, bool starFirst, bool starLast, const Char* s, size_t n, Fold fold)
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
        size_t at = from;
        // Most places fail on their first character: try that alone first.
        while (at + g.length <= n && ((g.lead != 0 && fold(s[at]) != g.lead) || !fits(g, at)))
            ++at;
        if (at + g.length > n)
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

// Whether the bytes are all ASCII, eight at a time.
bool IsAscii(const char* s, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < n; ++i)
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
    // A name of ASCII bytes (nearly every file name) is matched in place,
    // folding each byte as it is compared: nothing is copied or allocated.
    if (!IsAscii(utf8, length)) {
        tFolded.FromUtf8(utf8, length);
        return MatchFolded(tFolded.chars.data(), tFolded.chars.size());
    }
    return MatchSegments(tokens_, segments_, hasStar_, starFirst_, starLast_,
                         reinterpret_cast<const unsigned char*>(utf8), size_t(length),
                         [](unsigned char b) -> char32_t { return kAsciiFolded[b]; });
}

bool NamePattern::MatchFolded(const char32_t* s, size_t n) const
{
    return MatchSegments(tokens_, segments_, hasStar_, starFirst_, starLast_, s, n,
                         [](char32_t c) { return c; });
}

bool MatchNamePattern(const QString& name, const QString& pattern)
{
    return NamePattern(pattern).Matches(name);
}
