/*
 * Runs AskNewName against a scripted prompter installed in place of the program's own, so no
 * dialog waits for a user. Each data row queues its inputs, makes one call, then compares the
 * returned name with what the prompter recorded: the messages shown and the preset of each input
 * prompt. The prompt text is checked separately, as a plain string.
 */
#include "fileops/AskNewName.h"
#include "platform/Prompter.h"

#include <QTest>

class TestAskNewName : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls init() before each data row, so inputs left over and messages recorded by
        // one row cannot reach the next.
        prompter_ = ScriptedPrompter();
        SetPrompter(&prompter_);
    }
    void cleanup() { SetPrompter(nullptr); }

    void promptLines()
    {
        const QString expected =
            QStringLiteral("photo.jpg\r\r新しい名前を入力して下さい。\r\r"
                           "名前の長さは、半角で 255 文字以内です。\r"
                           "ただし、次の文字は使用できません。  \\  /  ,  :  ;  *  ?  \"  <  >  |  ");
        QCOMPARE(NewNamePrompt(QStringLiteral("photo.jpg")), expected);
    }

    void answers_data()
    {
        // nullopt is a cancelled prompt, an empty string an emptied one; both end the asking with
        // an empty result and no refusal.
        QTest::addColumn<QList<std::optional<QString>>>("inputs");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("refusals");
        using Inputs = QList<std::optional<QString>>;
        QTest::newRow("plain name") << Inputs{QStringLiteral("new.jpg")} << QStringLiteral("new.jpg") << 0;
        QTest::newRow("cancel") << Inputs{std::nullopt} << QString() << 0;
        QTest::newRow("empty") << Inputs{QString()} << QString() << 0;
        QTest::newRow("colon, then good")
            << Inputs{QStringLiteral("a:b.jpg"), QStringLiteral("ab.jpg")} << QStringLiteral("ab.jpg") << 1;
        // Ten refused names and the cancel make eleven prompts; the colon, the eleventh forbidden
        // sign, has the row above.
        QTest::newRow("each refused sign, then cancel")
            << Inputs{QStringLiteral("a\\b"), QStringLiteral("a/b"), QStringLiteral("a,b"),
                      QStringLiteral("a;b"),  QStringLiteral("a*b"), QStringLiteral("a?b"),
                      QStringLiteral("a\"b"), QStringLiteral("a<b"), QStringLiteral("a>b"),
                      QStringLiteral("a|b"),  std::nullopt}
            << QString() << 10;
        // The length rule is only stated: the rename is what refuses a long name.
        QTest::newRow("300 characters pass")
            << Inputs{QString(300, QLatin1Char('x'))} << QString(300, QLatin1Char('x')) << 0;
    }
    void answers()
    {
        QFETCH(QList<std::optional<QString>>, inputs);
        QFETCH(QString, result);
        QFETCH(int, refusals);
        for (const auto& i : inputs)
            prompter_.PlanInput(i);
        QCOMPARE(AskNewName(QStringLiteral("old.jpg"), QStringLiteral("ファイル名変更"),
                            QStringLiteral("old.jpg")),
                 result);
        // Questions and refusal messages share one list, so the question flag tells them apart.
        int refusedMessages = 0;
        for (const auto& s : prompter_.shown)
            if (!s.question) {
                QCOMPARE(s.text, QStringLiteral("名前が不正です。"));
                QCOMPARE(s.icon, Prompter::Icon::Exclamation);
                ++refusedMessages;
            } else {
                QCOMPARE(s.title, QStringLiteral("ファイル名変更"));
            }
        QCOMPARE(refusedMessages, refusals);
        // Every prompt, the ones after a refusal too, is preset with the old name.
        QCOMPARE(prompter_.inputPresets.size(), refusals + 1);
        for (const QString& preset : prompter_.inputPresets)
            QCOMPARE(preset, QStringLiteral("old.jpg"));
    }

private:
    ScriptedPrompter prompter_;
};

// The moc output comes after the class because Q_OBJECT is used in a .cpp.
QTEST_MAIN(TestAskNewName)
#include "tst_asknewname.moc"
