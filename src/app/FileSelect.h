#pragma once

#include "app/BrowserState.h"
#include "app/MainLayout.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class FolderTree;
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
// panel), the two status bars, menus and toolbar. What it shows lives in its
// BrowserState: the options, where the user is, the paths, the registered
// list and the long operations.
class FileSelect : public QMainWindow, public MainWindowParts
{
    Q_OBJECT
public:
    // Builds the window hidden and runs its load step: centred on the screen,
    // the grid panel shown, the tree filled with the volumes.
    explicit FileSelect(SettingsStore* store, QWidget* parent = nullptr);
    ~FileSelect() override;

    BrowserState& State() { return *state_; }
    const BrowserState& State() const { return *state_; }
    // The window's parts for its commands.
    QWidget* Window() override { return this; }
    FolderTree* Tree() const override { return tree_; }
    ThumbnailGrid* Grid() const override { return grid_; }
    PanelBar* StatusBar1() const override { return statusBar1_; }
    PanelBar* StatusBar2() const { return statusBar2_; }
    QProgressBar* ProgressBar1() const override { return progress_; }
    const MainMenus& Menus() const override { return menus_; }
    QTimer* Timer1() const override { return timer1_; }
    QTimer* Timer2() const override { return timer2_; }
    RegisteredPanel* Panel3() const override { return panel3_; }

    // Twips per pixel of the screen, x and y.
    double Tpx() const override { return tpx_; }
    double Tpy() const override { return tpy_; }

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

    // The tree's node click (folder path, listing, children, grid, catalog).
    void NodeClick(QTreeWidgetItem* item) override;
    // The grid's cells, layout and the catalog load for the current listing.
    void ShowListingInGrid() override;
    // A node the keys chose: its folder listed and shown, its subfolders
    // read once; unlike a click it neither opens nor folds the node.
    void ShowNodeFolder(QTreeWidgetItem* item);
    // F5: the current folder read again.
    void RefreshCommand();
    // Lists folder and shows it (reading a node's subfolders once, when
    // given); a failure is told the user.
    void ListAndShow(const QString& folder, QTreeWidgetItem* readChildrenOf);
    // Expands the tree down to folder (ending in '/') and opens it as a
    // click on its node does; false when the tree has no node for it (gone,
    // or on no volume of the tree).
    bool OpenFolderInTree(const QString& folder);

    // Commands.
    void ExitCommand();
    void StopCommand();
    void ShowGridPanel() override;
    void ShowRegisteredPanel() override;
    void VersionInfo();
    void SortCommand(int key);
    void SortOrderCommand(int order);
    void SelectAllCommand();
    void ChangeFontCommand();
    void OpenCell(int i);
    void ProgramJikkou();
    // A toolbar click dispatched on its key; an unknown key does nothing.
    void ToolbarClick(const QString& key);

    int MaximizedWidth() const { return maximizedWidth_; }
    int MaximizedHeight() const { return maximizedHeight_; }
    SplitterDrag& Splitter() { return splitterDrag_; }
    QWidget* SplitterWidget() const;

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
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first showing at the load step's centre: once the window manager
    // has given the window its frame, the frame is centred, not the client
    // area (tries counts the looks at a frame still to come).
    void CentreWithFrame(int tries);

    void BuildWidgets();
    void WireCommands();
    void Connect(const QString& name, std::function<void()> handler);
    void UpdateSortChecks();
    void UpdateCounts();
    // What StatusBar2's count panel needs to show its whole number.
    double CountTextWidthTwips() const;
    void ShowCurrentFolder();
    void ListenToState();
    void OnCellsDropped(QTreeWidgetItem* item, bool copy);
    void OnFilesDropped(QTreeWidgetItem* item, const QStringList& files);
    // A key of the grid that runs a menu command, when it is available.
    void TriggerIfEnabled(const QString& name);
    void SetBusyCursor(Qt::CursorShape shape);
    void RestoreCursor();
    bool TreeHolds(const QTreeWidgetItem* item) const;

    SettingsStore* store_;
    // Outlives the widgets, which show its listing and list.
    std::unique_ptr<BrowserState> state_;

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
    // A node clicked while a run that gives way stops.
    QTreeWidgetItem* pendingNode_ = nullptr;

    double tpx_ = 15;
    double tpy_ = 15;
    // Where the load step put the window (frame's top-left, pixels), until
    // its first showing.
    std::optional<QPoint> loadCentre_;
    double treeLeftTwips_ = 0;
    double treeWidthTwips_ = 3375;
    int maximizedWidth_ = 0;
    int maximizedHeight_ = 0;
    SplitterDrag splitterDrag_;
    bool inLayout_ = false;
};
