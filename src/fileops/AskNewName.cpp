/*
 * Asks the user for a new file or folder name and repeats until the answer holds no refused
 * character. One character table supplies both the list in the prompt and the check of the answer,
 * so the two stay in step when it is edited.
 */
#include "fileops/AskNewName.h"

#include "platform/Prompter.h"

const char16_t kRefusedNameCharacters[11] = {u'\\', u'/', u',', u':', u';', u'*',
                                             u'?',  u'"', u'<', u'>', u'|'};

QString NewNamePrompt(const QString& subject)
{
    QString refused;
    for (char16_t c : kRefusedNameCharacters)
        refused += QChar(c) + QStringLiteral("  ");
    const QChar cr = QLatin1Char('\r');
    return subject + cr + cr + QStringLiteral("新しい名前を入力して下さい。") + cr + cr +
           QStringLiteral("名前の長さは、半角で 255 文字以内です。") + cr +
           QStringLiteral("ただし、次の文字は使用できません。") + QStringLiteral("  ") + refused;
}

QString AskNewName(const QString& defaultName, const QString& title, const QString& subject)
{
    const QString prompt = NewNamePrompt(subject);
    for (;;) {
        const std::optional<QString> answer = Prompt().Input(prompt, title, defaultName);
        // Cancelling and an empty answer both come back as an empty name, the one case callers
        // test.
        if (!answer || answer->isEmpty())
            return QString();
        bool refused = false;
        for (char16_t c : kRefusedNameCharacters)
            refused = refused || answer->contains(QChar(c));
        if (!refused)
            return *answer;
        Prompt().Message(QStringLiteral("名前が不正です。"), Prompter::Icon::Exclamation);
    }
}
