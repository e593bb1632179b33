#pragma once

#include <QString>
#include <string>
#include <vector>

// The name pattern of the search: "*" any run of characters, "?" one
// character, "#" one digit, "[abc]" / "[a-z]" one character of the list,
// "[!abc]" one character not in it; letter case is ignored. A "[" without its
// "]" stands for itself.
bool MatchNamePattern(const QString& name, const QString& pattern);

// The same pattern read once, for testing many names against it (a disk
// search, a catalog query): matching a name allocates nothing for names of
// ASCII characters.
class NamePattern
{
public:
    explicit NamePattern(const QString& pattern);
    ~NamePattern();
    NamePattern(const NamePattern&);
    NamePattern& operator=(const NamePattern&);

    bool Matches(const QString& name) const;
    // name as UTF-8 bytes (the engine's text, a file name read from disk).
    bool Matches(const char* utf8, qsizetype length) const;

    struct Token;
    // A run of tokens between two "*": each takes one character.
    struct Segment
    {
        size_t first = 0;
        size_t length = 0;
        char32_t lead = 0; // the first token's character when it is one, else 0
    };

private:
    bool MatchFolded(const char32_t* s, size_t n) const;
    bool ContainsAscii(const unsigned char* s, size_t n) const;
    std::vector<Token> tokens_;
    std::vector<Segment> segments_;
    bool hasStar_ = false;
    bool starFirst_ = false;
    bool starLast_ = false;
    std::string asciiNeedle_; // the text of a pattern "*text*" of ASCII characters, folded
};
