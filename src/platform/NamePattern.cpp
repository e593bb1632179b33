#include "platform/NamePattern.h"

#include <QList>
#include <vector>

namespace {

struct Token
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

bool MatchNamePattern(const QString& name, const QString& pattern)
{
    const QList<uint> s = name.toCaseFolded().toUcs4();
    const std::vector<Token> toks = Compile(pattern.toCaseFolded().toUcs4());
    // Row over name positions: can tokens[0..k) match name[0..j)?
    std::vector<char> prev(s.size() + 1, 0), cur(s.size() + 1, 0);
    prev[0] = 1;
    for (const Token& t : toks) {
        std::fill(cur.begin(), cur.end(), 0);
        if (t.kind == Token::AnyRun) {
            char any = 0;
            for (size_t j = 0; j <= size_t(s.size()); ++j) {
                any = any || prev[j];
                cur[j] = any;
            }
        } else {
            for (size_t j = 1; j <= size_t(s.size()); ++j)
                cur[j] = prev[j - 1] && t.Matches(s[j - 1]);
        }
        std::swap(prev, cur);
    }
    return prev[s.size()] != 0;
}
