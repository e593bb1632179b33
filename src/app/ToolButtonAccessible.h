#pragma once

#include <QAccessibleWidget>

class QToolButton;

// What a toolbar button shows on the accessibility bus. Qt's own answers an
// accessible "Toggle" on a checkable button by flipping its pressed state
// alone: the sort buttons would then show pressed while their command never
// ran. Here pressing and toggling both click the button, as the mouse does.
class ToolButtonAccessible : public QAccessibleWidget
{
public:
    explicit ToolButtonAccessible(QToolButton* button);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Makes every toolbar button of the program answer with this, from its
    // first question on; once is enough, more calls change nothing.
    static void Install();

private:
    QToolButton* Button() const;
};
