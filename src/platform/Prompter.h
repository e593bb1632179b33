#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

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
    // The common colour dialog starting from a colour; nullopt when cancelled.
    virtual std::optional<QColor> ChooseColor(const QColor& preset) = 0;

    // A message that does not wait for its answer: the program goes on while
    // it stands (a timed run's failure). One notice stands per owner window
    // at a time: a later one takes the place of the one still open, so a run
    // of failures never stacks boxes.
    virtual void Notice(const QString& text, Icon icon = Icon::None,
                        const QString& title = ProgramTitle()) = 0;
    // Closes the notice shown above owner, if one is open.
    virtual void CloseNotice(QWidget* owner) = 0;

    // The window that every message, question and notice is shown above
    // while it is up (the full-screen slideshow, which stays above every
    // other window); none: the program's main window.
    void SetOwner(QWidget* owner) { owner_ = owner; }
    // Gives the place back, if owner still holds it.
    void ReleaseOwner(QWidget* owner)
    {
        if (owner_ == owner)
            owner_ = nullptr;
    }
    QWidget* Owner() const { return owner_; }

    static QString ProgramTitle() { return QStringLiteral("Tarnivo"); }

private:
    QPointer<QWidget> owner_;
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
    std::optional<QColor> ChooseColor(const QColor& preset) override;
    // A box of its own, not modal, parented to the owner (or the main
    // window) and kept above it; shown again with the new text while open.
    void Notice(const QString& text, Icon icon, const QString& title) override;
    void CloseNotice(QWidget* owner) override;

private:
    // The owner while one is set, else the main window.
    QWidget* Parent() const;

    QWidget* parent_;
    QList<QPointer<QWidget>> notices_;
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
        // A notice, which does not wait for its answer.
        bool notice = false;
        // The owner the message was shown above (Prompter::Owner), if any.
        QPointer<QWidget> owner = nullptr;
    };

    void PlanAnswer(Answer a) { answers_.append(a); }
    void PlanInput(std::optional<QString> text) { inputs_.append(text); }
    void PlanFont(std::optional<QFont> font) { fonts_.append(font); }
    void PlanColor(std::optional<QColor> color) { colors_.append(color); }

    void Message(const QString& text, Icon icon, const QString& title) override;
    Answer Question(const QString& text, Buttons buttons, Icon icon, const QString& title) override;
    std::optional<QString> Input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    std::optional<QFont> ChooseFont(const QFont& preset) override;
    std::optional<QColor> ChooseColor(const QColor& preset) override;
    void Notice(const QString& text, Icon icon, const QString& title) override;
    void CloseNotice(QWidget* owner) override;

    QList<Shown> shown;
    // The text of the notice standing above each owner (null: no owner), as
    // QtPrompter would show them: one per owner.
    QList<QPair<QPointer<QWidget>, QString>> openNotices;
    QList<QFont> fontPresets;
    QStringList inputPresets;
    QList<QColor> colorPresets;
    QStringList Texts() const;

private:
    QList<Answer> answers_;
    QList<std::optional<QString>> inputs_;
    QList<std::optional<QFont>> fonts_;
    QList<std::optional<QColor>> colors_;
};

// The process-wide prompter: the program installs a QtPrompter, tests a
// ScriptedPrompter.
Prompter& Prompt();
void SetPrompter(Prompter* prompter);
