#pragma once

#include <QString>

// The name pattern of the search: "*" any run of characters, "?" one
// character, "#" one digit, "[abc]" / "[a-z]" one character of the list,
// "[!abc]" one character not in it; letter case is ignored. A "[" without its
// "]" stands for itself.
bool MatchNamePattern(const QString& name, const QString& pattern);
