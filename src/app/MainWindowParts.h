#pragma once

class FolderTree;
class PanelBar;
class QProgressBar;
class QTimer;
class QTreeWidgetItem;
class QWidget;
class RegisteredPanel;
class ThumbnailGrid;
struct MainMenus;

// The parts of the main window that its commands use: the widgets they read
// and drive and the two steps that show a folder. The window implements it;
// a test may give a small window of its own.
class MainWindowParts
{
public:
    virtual ~MainWindowParts() = default;

    // The window itself: the parent of the commands' own windows, and whose
    // pointer and enabled state they set while they work.
    virtual QWidget* Window() = 0;
    virtual ThumbnailGrid* Grid() const = 0;
    virtual FolderTree* Tree() const = 0;
    // The lower status bar; panel 2 holds the status texts.
    virtual PanelBar* StatusBar1() const = 0;
    virtual QProgressBar* ProgressBar1() const = 0;
    virtual const MainMenus& Menus() const = 0;
    // The registered files panel in the grid's place, and back.
    virtual RegisteredPanel* Panel3() const = 0;
    virtual void ShowRegisteredPanel() = 0;
    virtual void ShowGridPanel() = 0;
    // The one-second timers of the wallpaper change and the slideshow.
    virtual QTimer* Timer1() const = 0;
    virtual QTimer* Timer2() const = 0;
    // Twips per pixel of the screen, x and y.
    virtual double Tpx() const = 0;
    virtual double Tpy() const = 0;

    // The tree's node click: the folder listed, its subfolders read once, the
    // grid rebuilt and loaded from the catalog.
    virtual void NodeClick(QTreeWidgetItem* item) = 0;
    // The grid's cells, layout and the catalog load for the current listing.
    virtual void ShowListingInGrid() = 0;
};
