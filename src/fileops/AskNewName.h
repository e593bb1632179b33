#pragma once

#include <QString>

// The characters a new file or folder name may not hold, in the order the
// prompt lists them.
extern const char16_t kRefusedNameCharacters[11];

// The prompt's text for subject: the subject, the instruction, the length
// rule and the refused characters.
QString NewNamePrompt(const QString& subject);

// Asks for a new name with the default name preset, until the answer holds
// none of the refused characters ("名前が不正です。" and the prompt again, preset
// with the default name again). The new name, or an empty text when the user
// gave none or cancelled. The length is not checked here: a name the file
// system refuses fails in the caller's rename.
QString AskNewName(const QString& defaultName, const QString& title, const QString& subject);
