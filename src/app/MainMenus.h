#pragma once

#include <QHash>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

// The menu bar, the cell menu Menu2, the folder menu Menu3 and the toolbar of
// the main window. Every action is found by its item name ("Owari",
// "SortJikkou(1)", "Menu2.GazouHyouji" for popup items whose names repeat in
// the bar); toolbar buttons by their key ("btnSortUp").
struct MainMenus
{
    QHash<QString, QAction*> actions;
    QHash<QString, QAction*> buttons;
    QMenu* menu2 = nullptr;
    QMenu* menu3 = nullptr;
    QToolBar* toolbar = nullptr;

    QAction* Action(const QString& name) const { return actions.value(name); }
    QAction* Button(const QString& key) const { return buttons.value(key); }
};

// Builds everything on the window. Nothing is connected: the window wires the
// commands it has; actions without a command stay disabled.
MainMenus BuildMainMenus(QMainWindow* window);

// The toolbar keys in order with their tool tips.
struct ToolbarButton
{
    const char* key;
    const char* toolTip;
    const char* icon;
    const char* glyph;
};
extern const ToolbarButton kToolbarButtons[19];
