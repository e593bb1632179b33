/*
 * Puts messages, questions and choices to the user through whichever prompter Prompt() returns.
 * QtPrompter opens real dialogs, which block the caller until answered, except for notices, which
 * stay open beside the running program. ScriptedPrompter shows nothing: it records what it was
 * asked and replies from queues filled beforehand, with a fixed reply once a queue is empty. Both
 * take the window a prompt belongs to from Owner().
 */
#include "platform/Prompter.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

QString ShownText(const QString& text)
{
    QString t = text;
    // Pairs go first: replacing a lone "\r" before them would turn each "\r\n" into two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QMessageBox::Icon ToQt(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Exclamation:
        return QMessageBox::Warning;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::Critical:
        return QMessageBox::Critical;
    case Prompter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Not owned; null selects the built-in QtPrompter in Prompt().
Prompter* g_prompter = nullptr;

} // namespace

QWidget* QtPrompter::Parent() const
{
    return Owner() ? Owner() : parent_;
}

namespace {

// A box shown above a window that stays above every other one must stay
// above too, whatever the window manager does with transient windows.
void KeepAboveOwner(QWidget* box, QWidget* owner)
{
    if (owner && (owner->windowFlags() & Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace

void QtPrompter::Message(const QString& text, Icon icon, const QString& title)
{
    QMessageBox box(ToQt(icon), title, ShownText(text), QMessageBox::Ok, Parent());
    KeepAboveOwner(&box, Parent());
    box.exec();
}

void QtPrompter::Notice(const QString& text, Icon icon, const QString& title)
{
    QWidget* owner = Parent();
    QMessageBox* box = nullptr;
    // A closed box deletes itself and leaves a null QPointer behind, which the loop below would
    // dereference.
    notices_.removeAll(nullptr);
    for (const QPointer<QWidget>& open : std::as_const(notices_))
        if (open->parentWidget() == owner)
            box = qobject_cast<QMessageBox*>(open.data());
    // An owner's open notice is rewritten in place, so repeated notices don't pile up boxes over
    // one window.
    if (!box) {
        box = new QMessageBox(ToQt(icon), title, ShownText(text), QMessageBox::Ok, owner);
        box->setObjectName(QStringLiteral("Notice"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        KeepAboveOwner(box, owner);
        notices_.append(box);
    } else {
        box->setIcon(ToQt(icon));
        box->setWindowTitle(title);
        box->setText(ShownText(text));
    }
    box->show();
    box->raise();
}

void QtPrompter::CloseNotice(QWidget* owner)
{
    // Closing deletes a box later, from the event loop, so the pointers stay valid during this
    // loop; the emptied entries are dropped on the next call here or to Notice.
    notices_.removeAll(nullptr);
    for (const QPointer<QWidget>& open : std::as_const(notices_))
        if (open->parentWidget() == owner)
            open->close();
}

Prompter::Answer QtPrompter::Question(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    QMessageBox::StandardButtons qb = QMessageBox::Ok;
    switch (buttons) {
    case Buttons::Ok:
        qb = QMessageBox::Ok;
        break;
    case Buttons::OkCancel:
        qb = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        qb = QMessageBox::Yes | QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        qb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(ToQt(icon), title, ShownText(text), qb, Parent());
    KeepAboveOwner(&box, Parent());
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Whatever is not Ok, Yes or No counts as Cancel.
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> QtPrompter::Input(const QString& prompt, const QString& title,
                                         const QString& defaultText)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(Parent(), title, ShownText(prompt), QLineEdit::Normal, defaultText, &ok);
    // Kept apart from an empty text: accepting an empty field returns "", cancelling returns
    // nullopt.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QFont> QtPrompter::ChooseFont(const QFont& preset)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, preset, Parent());
    if (!ok)
        return std::nullopt;
    return font;
}

std::optional<QColor> QtPrompter::ChooseColor(const QColor& preset)
{
    const QColor color = QColorDialog::getColor(preset, Parent());
    // The colour dialog has no ok flag; an invalid colour is how it reports cancelling.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

std::optional<QColor> ScriptedPrompter::ChooseColor(const QColor& preset)
{
    // The preset is recorded even when no colour is queued; an empty queue then acts like a
    // cancelled dialog, as in ChooseFont.
    colorPresets.append(preset);
    if (!colors_.isEmpty())
        return colors_.takeFirst();
    return std::nullopt;
}

std::optional<QFont> ScriptedPrompter::ChooseFont(const QFont& preset)
{
    fontPresets.append(preset);
    if (!fonts_.isEmpty())
        return fonts_.takeFirst();
    return std::nullopt;
}

void ScriptedPrompter::Message(const QString& text, Icon icon, const QString& title)
{
    shown.append({text, title, icon, false, false, Owner()});
}

void ScriptedPrompter::Notice(const QString& text, Icon icon, const QString& title)
{
    // The log keeps every notice, while openNotices holds the latest text per owner: "a" then "b"
    // for one window leaves two entries in shown but only "b" open.
    shown.append({text, title, icon, false, true, Owner()});
    for (auto& [owner, open] : openNotices) {
        if (owner == Owner()) {
            open = text;
            return;
        }
    }
    openNotices.append({Owner(), text});
}

void ScriptedPrompter::CloseNotice(QWidget* owner)
{
    openNotices.removeIf([owner](const QPair<QPointer<QWidget>, QString>& n) { return n.first == owner; });
}

Prompter::Answer ScriptedPrompter::Question(const QString& text, Buttons buttons, Icon icon,
                                            const QString& title)
{
    shown.append({text, title, icon, true, false, Owner()});
    if (!answers_.isEmpty())
        return answers_.takeFirst();
    // With no answer queued the reply is the agreeing one: Yes where the box has a Yes button,
    // otherwise Ok.
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
}

std::optional<QString> ScriptedPrompter::Input(const QString& prompt, const QString& title,
                                               const QString& defaultText)
{
    shown.append({prompt, title, Icon::None, true, false, Owner()});
    inputPresets.append(defaultText);
    if (!inputs_.isEmpty())
        return inputs_.takeFirst();
    // Unlike the font and colour choices, an empty queue here means accepting the default text
    // unchanged, not cancelling.
    return defaultText;
}

QStringList ScriptedPrompter::Texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out.append(s.text);
    return out;
}

Prompter& Prompt()
{
    // Built on the first call, even when another prompter is set, and kept until the program
    // exits.
    static QtPrompter fallback;
    return g_prompter ? *g_prompter : fallback;
}

void SetPrompter(Prompter* prompter)
{
    // Only the pointer is kept, so the caller must keep the prompter alive until it sets another
    // one or null, which brings the fallback back.
    g_prompter = prompter;
}
