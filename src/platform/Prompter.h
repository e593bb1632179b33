#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Every message box, question and input box of the program goes through this
// interface, so tests can script the answers. Texts may hold CR line breaks.
class Prompter
{
public:
    enum class Icon
    {
        None,
        Information,
        Exclamation,
        Question,
        Critical
    };
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel
    };
    enum class Answer
    {
        Ok,
        Cancel,
        Yes,
        No
    };

    virtual ~Prompter() = default;
    // title: the program's title "Tarnivo" unless a caller needs another (some
    // messages have an empty one).
    virtual void Message(const QString& text, Icon icon = Icon::None,
                         const QString& title = ProgramTitle()) = 0;
    virtual Answer Question(const QString& text, Buttons buttons, Icon icon,
                            const QString& title = ProgramTitle()) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> Input(const QString& prompt, const QString& title,
                                         const QString& defaultText) = 0;
    // The common font dialog preset with a font; nullopt when cancelled.
    virtual std::optional<QFont> ChooseFont(const QFont& preset) = 0;

    static QString ProgramTitle() { return QStringLiteral("Tarnivo"); }
};

// Qt dialogs, parented to a window of the program.
class QtPrompter : public Prompter
{
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void Message(const QString& text, Icon icon, const QString& title) override;
    Answer Question(const QString& text, Buttons buttons, Icon icon, const QString& title) override;
    std::optional<QString> Input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    std::optional<QFont> ChooseFont(const QFont& preset) override;

private:
    QWidget* parent_;
};

// For tests: records every text shown and gives planned answers in order
// (Ok / Yes-less defaults when the plan runs out).
class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        QString text;
        QString title;
        Icon icon;
        bool question;
    };

    void PlanAnswer(Answer a) { answers_.append(a); }
    void PlanInput(std::optional<QString> text) { inputs_.append(text); }
    void PlanFont(std::optional<QFont> font) { fonts_.append(font); }

    void Message(const QString& text, Icon icon, const QString& title) override;
    Answer Question(const QString& text, Buttons buttons, Icon icon, const QString& title) override;
    std::optional<QString> Input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    std::optional<QFont> ChooseFont(const QFont& preset) override;

    QList<Shown> shown;
    QList<QFont> fontPresets;
    QStringList inputPresets;
    QStringList Texts() const;

private:
    QList<Answer> answers_;
    QList<std::optional<QString>> inputs_;
    QList<std::optional<QFont>> fonts_;
};

// The process-wide prompter: the program installs a QtPrompter, tests a
// ScriptedPrompter.
Prompter& Prompt();
void SetPrompter(Prompter* prompter);
