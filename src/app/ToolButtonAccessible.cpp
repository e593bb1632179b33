#include "app/ToolButtonAccessible.h"

#include <QToolBar>
#include <QToolButton>

namespace {

QAccessibleInterface* ToolbarButtonFactory(const QString& className, QObject* object)
{
    // Plain tool buttons of a toolbar only: not the toolbar's extension
    // button, which is a class of its own that reaches here as its base.
    if (className != QLatin1String("QToolButton") ||
        qstrcmp(object->metaObject()->className(), "QToolButton") != 0)
        return nullptr;
    auto* button = static_cast<QToolButton*>(object);
    if (!qobject_cast<QToolBar*>(button->parentWidget()))
        return nullptr;
    return new ToolButtonAccessible(button);
}

} // namespace

ToolButtonAccessible::ToolButtonAccessible(QToolButton* button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

QToolButton* ToolButtonAccessible::Button() const
{
    return static_cast<QToolButton*>(widget());
}

// A button that stays pressed is a check box to a screen reader, as Qt has
// it for every checkable button.
QAccessible::Role ToolButtonAccessible::role() const
{
    return Button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
}

QString ToolButtonAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return QAccessibleWidget::text(t);
    const QString name = widget()->accessibleName();
    if (!name.isEmpty())
        return name;
    // The button's text without its mnemonic marks ("&&" is a plain '&').
    QString s = Button()->text();
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == QLatin1Char('&'))
            s.remove(i, 1);
    return s;
}

QAccessible::State ToolButtonAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    const QToolButton* b = Button();
    st.checkable = b->isCheckable();
    st.checked = b->isCheckable() && b->isChecked();
    st.pressed = b->isDown();
    return st;
}

QStringList ToolButtonAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << (Button()->isCheckable() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
}

void ToolButtonAccessible::doAction(const QString& actionName)
{
    if ((actionName == pressAction() || actionName == toggleAction()) && widget()->isEnabled()) {
        Button()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

void ToolButtonAccessible::Install()
{
    // Qt keeps a factory once however often it is installed.
    QAccessible::installFactory(ToolbarButtonFactory);
}
