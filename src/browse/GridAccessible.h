#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>

class GridSheetView;

// SSPanel2 for assistive technology: a list whose children are the cells that
// reach into the visible area.
class GridSheetAccessible : public QAccessibleWidget
{
public:
    explicit GridSheetAccessible(QWidget* view);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    GridSheetView* View() const;
};

// One cell: named by its file, described as its caption panel gazounamebox(i).
class GridCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    GridCellAccessible(GridSheetView* view, int cell);

    int Cell() const { return cell_; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<GridSheetView> view_;
    int cell_;
};

// Makes Qt use GridSheetAccessible for every grid's visible area (once).
void InstallGridAccessibility();
