/*
 * Matches names against wildcard patterns in two stages. The constructor case-folds the pattern
 * and compiles it into tokens; each match folds the name the same way into a per-thread buffer,
 * then runs the tokens over it in a table of two rows. Both sides are compared as whole code
 * points, so a character outside the BMP counts as one.
 */
#include "platform/NamePattern.h"

#include <QList>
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

// Kept between calls so that their capacity is reused; each match overwrites them, so nothing in
// them outlives a call.
thread_local FoldedName tFolded;
thread_local std::vector<char> tPrev, tCur;

} // namespace

NamePattern::NamePattern(const QString& pattern) : tokens_(Compile(pattern.toCaseFolded().toUcs4())) {}
// Defined here, where Token is complete; the header only declares it, and the vector needs the
// full type to destroy or copy its elements.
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
    tFolded.FromUtf8(utf8, length);
    return MatchFolded(tFolded.chars.data(), tFolded.chars.size());
}

bool NamePattern::MatchFolded(const char32_t* s, size_t n) const
{
    // Row over name positions: can tokens[0..k) match name[0..j)?
    std::vector<char>& prev = tPrev;
    std::vector<char>& cur = tCur;
    prev.assign(n + 1, 0);
    cur.assign(n + 1, 0);
    // Before any token, only the empty prefix of the name is matched.
    prev[0] = 1;
    for (const Token& t : tokens_) {
        if (t.kind == Token::AnyRun) {
            char any = 0;
            for (size_t j = 0; j <= n; ++j) {
                // A run matches every prefix that extends one already matched. For "a*" on "abc",
                // the row after "a" is 0 1 0 0 and the star turns it into 0 1 1 1, so the last
                // cell reports a match.
                any = any || prev[j];
                cur[j] = any;
            }
        } else {
            // After the swap cur still holds an older row, and a token that takes one character
            // cannot match the empty prefix.
            cur[0] = 0;
            for (size_t j = 1; j <= n; ++j)
                cur[j] = prev[j - 1] && t.Matches(s[j - 1]);
        }
        std::swap(prev, cur);
    }
    return prev[n] != 0;
}

bool MatchNamePattern(const QString& name, const QString& pattern)
{
    return NamePattern(pattern).Matches(name);
}
