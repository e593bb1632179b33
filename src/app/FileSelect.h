#pragma once

#include "app/MainLayout.h"
#include "app/MainMenus.h"
#include "app/Settings.h"
#include "app/StartUpPaths.h"
#include "browse/FolderNavigation.h"

#include <QMainWindow>

class FolderTree;
class GridParts;
class LongOperations;
class PanelBar;
class QProgressBar;
class QTimer;
class QTreeWidgetItem;
class RegisteredList;
class RegisteredPanel;
class SettingsStore;
class ThumbnailGrid;
class SplitterBar;

// The main window: folder tree, thumbnail grid (or the registered files
// panel), the two status bars, menus and toolbar. Options live in the
// Settings record it holds; where the user is lives in its FolderNavigation,
// and its long operations share one LongOperations.
class FileSelect : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window hidden and runs its load step: centred on the screen,
    // the grid panel shown, the tree filled with the volumes.
    explicit FileSelect(SettingsStore* store, QWidget* parent = nullptr);
    ~FileSelect() override;

    Settings& Options() { return settings_; }
    const Settings& Options() const { return settings_; }
    const DerivedValues& Derived() const { return derived_; }
    DerivedValues& Derived() { return derived_; }
    RegisteredList* Registered() const { return registered_; }
    FolderTree* Tree() const { return tree_; }
    ThumbnailGrid* Grid() const { return grid_; }
    PanelBar* StatusBar1() const { return statusBar1_; }
    PanelBar* StatusBar2() const { return statusBar2_; }
    QProgressBar* ProgressBar1() const { return progress_; }
    const MainMenus& Menus() const { return menus_; }
    FolderNavigation& Navigation() { return navigation_; }
    FolderListing& Listing() { return navigation_.Listing(); }
    LongOperations& LongOps() const { return *longOps_; }
    QTimer* Timer1() const { return timer1_; }
    QTimer* Timer2() const { return timer2_; }

    // AppFolder, CatalogPath and CompactTempPath, set by the start-up and by
    // the catalog folder buttons.
    StartUpPaths& Paths() { return paths_; }
    const StartUpPaths& Paths() const { return paths_; }

    // Twips per pixel of the screen, x and y.
    double Tpx() const { return tpx_; }
    double Tpy() const { return tpy_; }

    // Window position (its frame's corner) and size (its client area) in twips.
    QRectF FormGeometryTwips() const;
    void SetFormGeometryTwips(double top, double left, double height, double width);
    // 0 normal, 1 minimized, 2 maximized.
    int FormWindowState() const;
    void SetFormWindowState(int state);

    // Takes the record into the window: caption font, cell size, colours,
    // gaps, bevels, caption items, tree width. Recomputes the derived values.
    void ApplySettings();
    // Places the splitter bar between tree and grid (last step before showing).
    void PlaceSplitter();
    // The regions on a resize.
    void LayoutWindow();

    // The current folder, ending in '/'.
    const QString& CurrentFolder() const { return navigation_.CurrentFolder(); }

    // The tree's node click (folder path, listing, children, grid, catalog).
    void NodeClick(QTreeWidgetItem* item);
    // Lists folder's files as the current listing: listing, sort, counts.
    // Throws.
    void ListFolder(const QString& folder);
    // Lets go of the current folder's cells and entries, as a folder change
    // does before the next folder is read.
    void ReleaseFolder();
    // The grid's cells, layout and the catalog load for the current listing.
    void ShowListingInGrid();
    // The catalog load of the grid's cells (every grid part in turn). Throws DbError.
    void LoadThumbnails();

    // Commands.
    void ExitCommand();
    void StopCommand();
    void ShowGridPanel();
    void ShowRegisteredPanel();
    void VersionInfo();
    void SortCommand(int key);
    void SortOrderCommand(int order);
    void SelectAllCommand();
    void ChangeFontCommand();
    void OpenCell(int i);
    void ProgramJikkou();
    // A toolbar click dispatched on its key; an unknown key does nothing.
    void ToolbarClick(const QString& key);

    // The parts that fill the grid from the catalog, open pictures and take
    // drops; none at first. Every part hears every call, in the order they
    // were added. The window does not own them.
    void AddGridParts(GridParts* parts);
    void RemoveGridParts(GridParts* parts);
    // The catalog was replaced or moved: every part forgets what it read.
    void CatalogReplaced();

    int MaximizedWidth() const { return maximizedWidth_; }
    int MaximizedHeight() const { return maximizedHeight_; }
    SplitterDrag& Splitter() { return splitterDrag_; }
    QWidget* SplitterWidget() const;
    RegisteredPanel* Panel3() const { return panel3_; }

    // Splitter mouse handling in twips (the bar widget calls these).
    void SplitterDown();
    void SplitterMove(double xTwips);
    void SplitterUp();

signals:
    // The exit command has saved the options: the program ends now.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    void WireCommands();
    void Connect(const QString& name, std::function<void()> handler);
    void UpdateSortChecks();
    void UpdateCounts();
    // What StatusBar2's count panel needs to show its whole number.
    double CountTextWidthTwips() const;
    void ShowCurrentFolder();
    void OnCellsDropped(QTreeWidgetItem* item, bool copy);
    void SetBusyCursor(Qt::CursorShape shape);
    void RestoreCursor();

    SettingsStore* store_;
    StartUpPaths paths_;
    Settings settings_;
    DerivedValues derived_;
    RegisteredList* registered_;
    FolderNavigation navigation_;
    QList<GridParts*> parts_;
    LongOperations* longOps_ = nullptr;

    MainMenus menus_;
    QWidget* client_ = nullptr;
    FolderTree* tree_ = nullptr;
    ThumbnailGrid* grid_ = nullptr;
    RegisteredPanel* panel3_ = nullptr;
    PanelBar* statusBar1_ = nullptr;
    PanelBar* statusBar2_ = nullptr;
    QProgressBar* progress_ = nullptr;
    SplitterBar* splitter_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timer2_ = nullptr;

    double tpx_ = 15;
    double tpy_ = 15;
    double treeLeftTwips_ = 0;
    double treeWidthTwips_ = 3375;
    int maximizedWidth_ = 0;
    int maximizedHeight_ = 0;
    SplitterDrag splitterDrag_;
    bool inLayout_ = false;
};
