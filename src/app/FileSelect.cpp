/*
 * Builds the main window, wires its menus, toolbar, tree and grid to commands, and places its
 * regions by hand in twips turned into pixels. A chosen folder is listed by BrowserState, whose
 * signals release the grid's cells and refresh the folder and count texts; ShowListingInGrid then
 * loads the cells, lays them out and asks for the thumbnails. Widgets must exist before commands
 * and state signals are wired, since the handlers reach straight into them. Resizes, splitter
 * releases and count panel changes meet in LayoutWindow, which shuts out its own re-entry.
 * Commands that would clash with a running long operation test it first or ask it to stop.
 */
#include "app/FileSelect.h"

#include "app/LongOperation.h"
#include "app/PanelBar.h"
#include "app/RegisteredList.h"
#include "app/RegisteredPanel.h"
#include "app/SettingsMapping.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "platform/AccessibleName.h"
#include "platform/ColorNumber.h"
#include "platform/Environment.h"
#include "platform/Error.h"
#include "platform/FileOpener.h"
#include "platform/NumberText.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cmath>

// The splitter bar Picture3: reports its mouse in twips to the window.
class SplitterBar : public QWidget
{
public:
    SplitterBar(FileSelect* window, QWidget* parent) : QWidget(parent), window_(window)
    {
        NameForBus(this, QStringLiteral("Picture3"));
        // A plain child widget does not paint its palette's Window colour by itself; without this
        // SetColor would change nothing on screen.
        setAutoFillBackground(true);
        setCursor(Qt::SplitHCursor);
        // Moves arrive with no button held too; SplitterMove drops them while no drag is on.
        setMouseTracking(true);
    }
    void SetColor(const QColor& c)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, c);
        setPalette(p);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // Just the left button starts a drag, while the release of any button reaches SplitterUp,
        // which ignores it when none was started.
        if (e->button() == Qt::LeftButton)
            window_->SplitterDown();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // The position is relative to the bar, which itself moves during the drag, so it is an
        // offset from the bar's present left edge and can be negative. At 15 twips per pixel, 4
        // pixels are reported as 60.
        window_->SplitterMove(e->position().x() * window_->Tpx());
    }
    void mouseReleaseEvent(QMouseEvent*) override { window_->SplitterUp(); }

private:
    FileSelect* window_;
};

namespace {

// Toolbar buttons that run a menu command of the same meaning.
const QHash<QString, QString>& SharedMenuCommand()
{
    // Button key to menu action name. The two sides differ in more than the prefix (btnPrint runs
    // PrtStyleSet, btnSettei runs Settei2), so the name cannot be derived from the key. A new
    // button of this sort needs an entry here, not a branch in ToolbarClick.
    static const QHash<QString, QString> shared = {
        {QStringLiteral("btnPrint"), QStringLiteral("PrtStyleSet")},
        {QStringLiteral("btnThumbSakuseiRenzoku"), QStringLiteral("ThumbSakuseiRenzoku")},
        {QStringLiteral("btnThumbSakusei"), QStringLiteral("ThumbSakusei")},
        {QStringLiteral("btnFileCopyto"), QStringLiteral("FileCopyTo")},
        {QStringLiteral("btnFileMoveto"), QStringLiteral("FileMoveTo")},
        {QStringLiteral("btnFileNameHenkou"), QStringLiteral("FileNameHenkou")},
        {QStringLiteral("btnFileSakujyo"), QStringLiteral("FileSakujyo")},
        {QStringLiteral("btnFileProperty"), QStringLiteral("FileProperty")},
        {QStringLiteral("btnSettei"), QStringLiteral("Settei2")},
        {QStringLiteral("btnSetWallpaperCenter"), QStringLiteral("SetWallpaperCenter")},
        {QStringLiteral("btnSetWallpaperTile"), QStringLiteral("SetWallpaperTile")},
    };
    return shared;
}

int Px(double twips, double tpp)
{
    // Rounds to the nearest pixel, not down: at 15 twips per pixel 3375 gives 225, and 100 gives 7
    // (6.67 rounded up).
    return int(std::lround(twips / tpp));
}

} // namespace

FileSelect::FileSelect(SettingsStore* store, QWidget* parent)
    : QMainWindow(parent), store_(store), state_(std::make_unique<BrowserState>())
{
    NameForBus(this, QStringLiteral("FileSelect"));
    setWindowTitle(QStringLiteral("Tarnivo"));
    // The scales are read before BuildWidgets, which hands them on to the registered panel and the
    // long operations.
    const ScreenMetrics screen = Screen();
    tpx_ = screen.twipsPerPixelX;
    tpy_ = screen.twipsPerPixelY;
    BuildWidgets();
    WireCommands();
    ListenToState();

    // The load step: centred at the design size, grid panel shown, drives filled.
    Settings& settings = state_->Options();
    // The centre is worked out in twips from the client size, the frame not being known yet. For a
    // screen 28800 wide and a window 11100 wide, left is 8850, pixel 590 at 15 twips per pixel.
    const double w = settings.formWidth, h = settings.formHeight;
    settings.formLeft = (screen.widthTwips - w) / 2;
    settings.formTop = (screen.heightTwips - h) / 2;
    SetFormGeometryTwips(settings.formTop, settings.formLeft, h, w);
    // Read back from the window rather than computed, so it holds the pixel position after
    // rounding; showEvent compares against it to see whether the window has been moved since.
    loadCentre_ = pos();
    ShowGridPanel();
    tree_->FillDrives(ListVolumes());
}

// Members such as state_ are destroyed right after this body, but Qt would delete the child
// widgets later still, in the base class destructor. Deleting client_ here takes the tree, grid,
// bars and panels with it while the listing they point to still exists.
FileSelect::~FileSelect()
{
    // The widgets go before the state whose listing and list they show.
    delete client_;
}

void FileSelect::BuildWidgets()
{
    menus_ = BuildMainMenus(this);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("FileSelectClient"));
    setCentralWidget(client_);
    // LayoutWindow measures the client widget, not the window, so it is the client's resize that
    // has to trigger a layout.
    client_->installEventFilter(this);
    // Taken out of QMainWindow's own toolbar handling: LayoutWindow gives it its place at the top
    // of the client area.
    menus_.toolbar->setParent(client_);

    statusBar2_ = new PanelBar(QStringLiteral("StatusBar2"), 4, client_);
    statusBar2_->SetText(3, QStringLiteral("ﾌｧｲﾙ数"));
    statusBar1_ = new PanelBar(QStringLiteral("StatusBar1"), 2, client_);
    progress_ = new QProgressBar(client_);
    NameForBus(progress_, QStringLiteral("ProgressBar1"));
    progress_->setTextVisible(false);
    progress_->hide();

    tree_ = new FolderTree(client_);
    splitter_ = new SplitterBar(this, client_);

    grid_ = new ThumbnailGrid(client_);
    // The grid is handed the address of the state's listing, so that listing must stay the same
    // object for as long as the grid lives.
    grid_->SetListing(&state_->Listing());

    panel3_ = new RegisteredPanel(state_->Registered(), tpy_, client_);
    // The way back of ApplySettings, which sets the panel from the same option: a choice in the
    // panel goes straight into the record.
    panel3_->childOptionChanged = [this](int option) { state_->Options().childDirTenkai = option; };

    // Made only now because it takes the menus, status bar and tree built above, and before the
    // connections below, which ask the state for it.
    state_->SetLongOperations(std::make_unique<LongOperations>(this, menus_, statusBar1_, tree_, tpx_, tpy_));

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(1000);

    connect(tree_, &FolderTree::nodeClicked, this, [this](QTreeWidgetItem* item) {
        // An idle window opens the node at once. During a run that gives way, the click is kept,
        // and a further click replaces it, so the last node chosen wins. During any other run the
        // click is dropped.
        LongOperations& ops = state_->LongOps();
        if (!ops.Running()) {
            NodeClick(item);
        } else if (ops.GivesWayToFolders()) {
            // Opened once the run has stopped after the file in work.
            pendingNode_ = item;
            ops.SetRunFlag(false);
        }
    });
    // Queued, so the node is opened from the event loop and not from inside the run's own finished
    // signal.
    connect(
        &state_->LongOps(), &LongOperations::finished, this,
        [this] {
            // The pointer is taken and cleared first, so one click opens at most one folder. By
            // the time this runs another operation may have begun or the tree may have dropped the
            // node, hence both tests before NodeClick.
            QTreeWidgetItem* item = std::exchange(pendingNode_, nullptr);
            if (item && !state_->LongOps().Running() && TreeHolds(item))
                NodeClick(item);
        },
        Qt::QueuedConnection);
    connect(tree_, &FolderTree::folderMenuRequested, this, [this](QPoint pos) { menus_.menu3->exec(pos); });
    // Queued like the file drop below: the work on the files starts after the tree's own drop
    // handling, not within it.
    connect(tree_, &FolderTree::cellsDropped, this, &FileSelect::OnCellsDropped, Qt::QueuedConnection);
    connect(grid_, &ThumbnailGrid::statusTextChanged, this,
            [this](const QString& t) { statusBar1_->SetText(2, t); });
    connect(grid_, &ThumbnailGrid::cellMenuRequested, this,
            [this](int, const QPoint& pos) { menus_.menu2->popup(pos); });
    connect(grid_, &ThumbnailGrid::cellActivated, this, &FileSelect::OpenCell);
    connect(grid_, &ThumbnailGrid::deleteRequested, this,
            [this] { TriggerIfEnabled(QStringLiteral("FileSakujyo")); });
    connect(grid_, &ThumbnailGrid::renameRequested, this,
            [this] { TriggerIfEnabled(QStringLiteral("FileNameHenkou")); });
    // Unlike a click, a key choice during a run is ignored and not kept for later.
    connect(tree_, &FolderTree::nodeChosenByKey, this, [this](QTreeWidgetItem* item) {
        if (!state_->LongOps().Running())
            ShowNodeFolder(item);
    });
    connect(tree_, &FolderTree::filesDropped, this, &FileSelect::OnFilesDropped, Qt::QueuedConnection);
    // The tree, then the grid, for Tab.
    setTabOrder(tree_, grid_->VisibleArea());
}

void FileSelect::ListenToState()
{
    BrowserState* state = state_.get();
    connect(state, &BrowserState::statusChanged, this,
            [this](const QString& t) { statusBar1_->SetText(2, t); });
    // Before anyone else lets go of what it keeps per cell.
    connect(state, &BrowserState::listingAboutToChange, this, [this] { grid_->ReleaseCells(); });
    // These two slots refresh texts and, if need be, the count panel's width. The cells are not
    // reloaded here; whoever called ListFolder follows it with ShowListingInGrid.
    connect(state, &BrowserState::folderChanged, this, &FileSelect::ShowCurrentFolder);
    connect(state, &BrowserState::listingChanged, this, &FileSelect::UpdateCounts);
}

// Connecting a handler also enables the action, so a command becomes available by being wired
// here. The name must be one that the menus know; the assert checks this in debug builds.
void FileSelect::Connect(const QString& name, std::function<void()> handler)
{
    QAction* a = menus_.Action(name);
    Q_ASSERT(a);
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [handler] { handler(); });
}

void FileSelect::WireCommands()
{
    Connect(QStringLiteral("Owari"), [this] { ExitCommand(); });
    Connect(QStringLiteral("VerInfo"), [this] { VersionInfo(); });
    Connect(QStringLiteral("Gazou_Ichiran"), [this] { ShowGridPanel(); });
    // The index in the action's name is the sort key passed on, so SortJikkou(2) runs
    // SortCommand(2). It is captured by value because the loop variable is gone when the action
    // fires.
    for (int k = 0; k < 4; ++k)
        Connect(QStringLiteral("SortJikkou(%1)").arg(k), [this, k] { SortCommand(k); });
    for (int k = 0; k < 2; ++k)
        Connect(QStringLiteral("SortJyun(%1)").arg(k), [this, k] { SortOrderCommand(k); });
    Connect(QStringLiteral("ThumbAllSelect"), [this] { SelectAllCommand(); });
    Connect(QStringLiteral("ThumbAllSelect2"), [this] { SelectAllCommand(); });
    Connect(QStringLiteral("ChangeFont"), [this] { ChangeFontCommand(); });
    Connect(QStringLiteral("ProgramJikkou"), [this] { ProgramJikkou(); });
    // F5 has no menu entry: the window itself holds it.
    auto* refresh = new QAction(this);
    refresh->setObjectName(QStringLiteral("Refresh"));
    refresh->setShortcuts(QKeySequence::Refresh);
    addAction(refresh);
    connect(refresh, &QAction::triggered, this, [this] { RefreshCommand(); });
    // Every button goes through the key dispatch. A button that runs a menu
    // command is available exactly when that command is.
    for (const ToolbarButton& b : kToolbarButtons) {
        const QString key = QLatin1String(b.key);
        QAction* button = menus_.Button(key);
        connect(button, &QAction::triggered, this, [this, key] { ToolbarClick(key); });
        // This takes the command's enabled state as it is now, so the loop must come after the
        // Connect calls above; later changes follow through the changed signal.
        if (QAction* command = menus_.Action(SharedMenuCommand().value(key))) {
            button->setEnabled(command->isEnabled());
            connect(command, &QAction::changed, button,
                    [button, command] { button->setEnabled(command->isEnabled()); });
        }
    }
    // These buttons have their own branches in ToolbarClick and no menu command to follow, so they
    // are enabled directly.
    for (const char* key : {"btnEndProgram", "btnSortFilename", "btnSortFilesize", "btnSortFiledate",
                            "btnSortUp", "btnSortDown", "btnStopProgress"})
        menus_.Button(QLatin1String(key))->setEnabled(true);
}

void FileSelect::ToolbarClick(const QString& key)
{
    if (key == QLatin1String("btnEndProgram"))
        ExitCommand();
    else if (key == QLatin1String("btnSortFilename"))
        SortCommand(0);
    else if (key == QLatin1String("btnSortFilesize"))
        SortCommand(1);
    else if (key == QLatin1String("btnSortFiledate"))
        SortCommand(2);
    else if (key == QLatin1String("btnSortUp"))
        SortOrderCommand(0);
    else if (key == QLatin1String("btnSortDown"))
        SortOrderCommand(1);
    else if (key == QLatin1String("btnStopProgress"))
        StopCommand();
    else if (QAction* a = menus_.Button(key); a && a->isEnabled()) {
        // Triggering the menu action, not a handler, keeps one path for menu and button. Both must
        // be enabled: the button mirrors the command, and this second test covers the command
        // itself at the moment of the click.
        if (QAction* m = menus_.Action(SharedMenuCommand().value(key)); m && m->isEnabled())
            m->trigger();
    }
}

QRectF FileSelect::FormGeometryTwips() const
{
    // The frame's corner and the client area's size: before the first show the
    // frame is not known yet, so what is applied and what is stored must not
    // depend on it, or the window grows by its frame at every start.
    const QPoint at = frameGeometry().topLeft();
    const QSize size = geometry().size();
    return QRectF(at.x() * tpx_, at.y() * tpy_, size.width() * tpx_, size.height() * tpy_);
}

void FileSelect::SetFormGeometryTwips(double top, double left, double height, double width)
{
    // For a window, move() places the frame's corner and resize() sets the client size, the same
    // two things FormGeometryTwips reads, so a stored geometry comes back without growing.
    move(Px(left, tpx_), Px(top, tpy_));
    // A stored size of zero or less still gives a window of one pixel rather than an empty one.
    resize(qMax(1, Px(width, tpx_)), qMax(1, Px(height, tpy_)));
}

int FileSelect::FormWindowState() const
{
    // Minimized is tested first because a window minimized from the maximized state carries both
    // flags; it reports 1.
    if (windowState() & Qt::WindowMinimized)
        return 1;
    if (windowState() & Qt::WindowMaximized)
        return 2;
    return 0;
}

void FileSelect::SetFormWindowState(int state)
{
    // Both flags are cleared and the others, such as full screen, are kept. Any value other than 1
    // or 2 therefore means normal.
    Qt::WindowStates s = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == 1)
        s |= Qt::WindowMinimized;
    else if (state == 2)
        s |= Qt::WindowMaximized;
    setWindowState(s);
}

void FileSelect::ApplySettings()
{
    const Settings& settings = state_->Options();
    ApplyPictureKinds(settings);
    // The new style starts from the grid's present one, so the record is laid over it.
    grid_->SetStyle(GridStyleFromSettings(settings, grid_->Style(), tpx_, tpy_, state_->Derived()));
    panel3_->SetChildOption(settings.childDirTenkai);
    // LayoutWindow reads this member and not the record, so it has to be set before the layout.
    treeWidthTwips_ = settings.treeWidth;
    LayoutWindow();
}

void FileSelect::LayoutWindow()
{
    // Hiding, showing and resizing below can send resize and state events that lead back here; the
    // flag stops that. A null client_ means the widgets are not built yet.
    if (inLayout_ || !client_)
        return;
    if (windowState() & Qt::WindowMinimized)
        return;
    inLayout_ = true;
    const double innerW = client_->width() * tpx_;
    const double innerH = client_->height() * tpy_;
    // The maximized size is remembered in whole twips, so the test in the next branch is an exact
    // comparison of integers. Zero means the window has not been laid out maximized so far.
    if (windowState() & Qt::WindowMaximized) {
        maximizedWidth_ = int(std::lround(FormGeometryTwips().width()));
        maximizedHeight_ = int(std::lround(FormGeometryTwips().height()));
    } else if (maximizedWidth_ != 0 && int(std::lround(FormGeometryTwips().width())) == maximizedWidth_ &&
               int(std::lround(FormGeometryTwips().height())) == maximizedHeight_) {
        // Started maximized and now restored to a screen-sized normal window.
        const ScreenMetrics screen = Screen();
        hide();
        // Centred with its frame, which is known by now.
        const double frameW = (frameGeometry().width() - geometry().width()) * tpx_;
        // The frame's share is subtracted so that the whole window is centred: with a screen 28800
        // wide and 240 of frame, left is (28800 - 11100 - 240) / 2 = 8730. The new client size,
        // 11100 by 9800, is 740 by 653 pixels at 15 twips per pixel.
        const double frameH = (frameGeometry().height() - geometry().height()) * tpy_;
        SetFormGeometryTwips((screen.heightTwips - 9800 - frameH) / 2,
                             (screen.widthTwips - 11100 - frameW) / 2, 9800, 11100);
        show();
        inLayout_ = false;
        return; // the resize this caused lays the window out again
    }
    statusBar1_->hide();
    const int toolbarH = menus_.toolbar->sizeHint().height();
    menus_.toolbar->setGeometry(0, 0, client_->width(), toolbarH);
    statusBar2_->setGeometry(0, toolbarH, client_->width(), statusBar2_->height());

    // Everything handed to LayoutMainWindow is in twips, including the heights measured in pixels,
    // and its result is turned back into pixels below.
    MainLayoutInput in;
    in.innerWidth = innerW;
    in.innerHeight = innerH;
    in.toolbarHeight = toolbarH * tpy_;
    in.statusBar2Top = toolbarH * tpy_;
    in.statusBar2Height = statusBar2_->height() * tpy_;
    in.statusBar1Height = statusBar1_->height() * tpy_;
    in.treeLeft = treeLeftTwips_;
    in.treeWidth = treeWidthTwips_;
    in.countTextWidth = CountTextWidthTwips();
    const MainLayoutResult r = LayoutMainWindow(in);
    // Position and size are rounded separately. Sizes are held at zero or more, since a very small
    // window can leave a region less than nothing.
    const auto toPx = [this](const QRectF& t) {
        return QRect(Px(t.x(), tpx_), Px(t.y(), tpy_), qMax(0, Px(t.width(), tpx_)),
                     qMax(0, Px(t.height(), tpy_)));
    };
    tree_->setGeometry(toPx(r.tree));
    // Grid and registered panel get the same rectangle; ShowGridPanel and ShowRegisteredPanel
    // decide which of them is seen.
    grid_->setGeometry(toPx(r.panel4));
    panel3_->setGeometry(toPx(r.panel4));
    statusBar2_->SetPanelWidths({Px(r.statusBar2Panels[0], tpx_), qMax(0, Px(r.statusBar2Panels[1], tpx_)),
                                 Px(r.statusBar2Panels[2], tpx_), Px(r.statusBar2Panels[3], tpx_)});

    statusBar1_->setGeometry(0, client_->height() - statusBar1_->height(), client_->width(),
                             statusBar1_->height());
    statusBar1_->show();
    statusBar1_->SetPanelWidths({Px(r.statusBar1Panel1, tpx_)});
    const QRect sb = statusBar1_->geometry();
    // The progress bar lies over the first panel of StatusBar1, set in by 15 twips across and 30
    // down (1 and 2 pixels at 15 per pixel). It is the status bar's sibling, so it must be raised
    // to be seen above it.
    progress_->setGeometry(sb.x() + Px(15, tpx_), sb.y() + Px(30, tpy_),
                           qMax(0, Px(r.statusBar1Panel1 - 15, tpx_)), qMax(0, sb.height() - Px(30, tpy_)));
    progress_->raise();

    splitter_->hide();
    splitter_->SetColor(palette().color(QPalette::Window));
    splitter_->setGeometry(toPx(r.splitter));
    // The drag record follows the bar's new place, so the next drag starts from where the bar now
    // is.
    splitterDrag_.barLeft = r.splitter.x();
    splitterDrag_.barWidth = r.splitter.width();
    splitter_->show();
    inLayout_ = false;
}

void FileSelect::PlaceSplitter()
{
    LayoutWindow();
}

QWidget* FileSelect::SplitterWidget() const
{
    return splitter_;
}

void FileSelect::SplitterDown()
{
    splitter_->SetColor(QColor(0x80, 0x80, 0x80));
    splitterDrag_.dragging = true;
}

void FileSelect::SplitterMove(double xTwips)
{
    if (!splitterDrag_.dragging)
        return;
    const QRect g = grid_->geometry();
    // During the drag just the bar moves. Tree and grid keep their geometry, so the limits taken
    // from the grid stay the same until the release.
    splitterDrag_.Move(xTwips, treeLeftTwips_, g.x() * tpx_, g.width() * tpx_);
    splitter_->move(Px(splitterDrag_.barLeft, tpx_), splitter_->y());
}

void FileSelect::SplitterUp()
{
    if (!splitterDrag_.dragging)
        return;
    splitter_->SetColor(palette().color(QPalette::Window));
    const QRect g = grid_->geometry();
    const SplitterDrag::Release r = splitterDrag_.Up(treeLeftTwips_, g.x() * tpx_, g.width() * tpx_);
    // The width goes to the member that LayoutWindow uses and to the options that are saved;
    // setting one alone would lose the drag at the next layout or the next start.
    treeWidthTwips_ = r.treeWidth;
    state_->Options().treeWidth = r.treeWidth;
    state_->Options().panel4Left = r.panel4Left;
    LayoutWindow();
}

bool FileSelect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize)
        LayoutWindow();
    return QMainWindow::eventFilter(watched, event);
}

void FileSelect::changeEvent(QEvent* event)
{
    // The base class handles the change first. The layout then runs on a change of state even
    // without a resize, since that is where the maximized size is noted and the return to normal
    // is noticed.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        LayoutWindow();
}

void FileSelect::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only a window still where the load step centred it (nothing stored
    // put it elsewhere) is centred again, once, with its frame.
    if (loadCentre_ && pos() == *loadCentre_)
        QTimer::singleShot(0, this, [this] { CentreWithFrame(0); });
    else
        loadCentre_.reset();
}

// Looks again every 50 ms, up to 40 times, so it waits about two seconds for a frame before giving
// up. Every way out clears loadCentre_, which makes the centring happen once at most.
void FileSelect::CentreWithFrame(int tries)
{
    if (!loadCentre_ || !isVisible() ||
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        loadCentre_.reset();
        return;
    }
    const QRect frame = frameGeometry();
    // Equal rectangles mean no frame is known: with a title bar or border the frame is larger than
    // the client area.
    if (frame == geometry()) {
        // No frame (yet): the window manager gives it after the mapping; a
        // screen without one never does.
        if (tries < 40)
            QTimer::singleShot(50, this, [this, tries] { CentreWithFrame(tries + 1); });
        else
            loadCentre_.reset();
        return;
    }
    const QPoint at = *loadCentre_;
    loadCentre_.reset();
    if (frame.topLeft() != at)
        return; // moved meanwhile
    const ScreenMetrics screen = Screen();
    // The client size is passed back unchanged; the frame's size goes into the position alone.
    SetFormGeometryTwips((screen.heightTwips - frame.height() * tpy_) / 2,
                         (screen.widthTwips - frame.width() * tpx_) / 2, geometry().height() * tpy_,
                         geometry().width() * tpx_);
}

void FileSelect::SetBusyCursor(Qt::CursorShape shape)
{
    setCursor(shape);
}

void FileSelect::RestoreCursor()
{
    unsetCursor();
}

void FileSelect::UpdateCounts()
{
    const QString count = QString::number(state_->Listing().Count());
    panel3_->Label20()->setText(count);
    statusBar2_->SetText(4, count);
    statusBar2_->SetText(3, QStringLiteral("ﾌｧｲﾙ数"));
    // Laid out again only when the count panel must change its width.
    const int shown = statusBar2_->Panel(4)->width();
    // Compares the width the panel has with the one it needs, at least 600 twips (40 pixels at 15
    // per pixel). A number needing 34 pixels fits the 40, and no layout is run. The text must be
    // set before this, as the measurement reads the label.
    if (shown != Px(std::max(600.0, CountTextWidthTwips()), tpx_))
        LayoutWindow();
}

double FileSelect::CountTextWidthTwips() const
{
    const QLabel* count = statusBar2_->Panel(4);
    const int frame = count->width() - count->contentsRect().width();
    // Text, the label's frame and 4 spare pixels: 28 of text and 2 of frame give 34 pixels, or 510
    // twips at 15 per pixel.
    return (count->fontMetrics().horizontalAdvance(count->text()) + frame + 4) * tpx_;
}

void FileSelect::ShowCurrentFolder()
{
    panel3_->Label19()->setText(state_->CurrentFolder());
    statusBar2_->SetText(2, state_->CurrentFolder());
}

// The cells must exist for the new listing before they can be laid out, and the thumbnails come
// last, into cells already in place. NodeClick and ListAndShow call this inside their try blocks,
// so a TarnivoError raised here is shown to the user.
void FileSelect::ShowListingInGrid()
{
    statusBar1_->SetText(2, QStringLiteral("コントロールの Load中．．．"));
    grid_->LoadGridCells();
    statusBar1_->SetText(2, QString());
    grid_->LayoutGrid();
    state_->LoadThumbnails();
}

void FileSelect::NodeClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    tree_->setFocus();
    SetBusyCursor(Qt::WaitCursor);
    try {
        const QString path = tree_->FolderOf(item);
        statusBar1_->SetText(2, QStringLiteral("ファイル名取得中．．．"));
        // Listed before the node is made current: if the folder cannot be read, the exception
        // leaves the tree's selection and folding as they were.
        state_->ListFolder(path);
        tree_->setCurrentItem(item);
        // A click toggles the node, but the folder is shown either way. Folding needs no reading
        // of subfolders, so it leaves early.
        if (item->isExpanded()) {
            item->setExpanded(false);
            RestoreCursor();
            ShowListingInGrid();
            return;
        }
        item->setExpanded(true);
        tree_->ReadChildrenOnce(item);
        RestoreCursor();
        statusBar1_->SetText(2, QString());
        ShowListingInGrid();
    } catch (const TarnivoError& e) {
        // The wait cursor may already have been taken off when ShowListingInGrid fails; unsetting
        // it again does no harm.
        RestoreCursor();
        Prompt().Message(QStringLiteral("TreeView1  ") + e.Description());
    }
}

void FileSelect::ShowNodeFolder(QTreeWidgetItem* item)
{
    if (item)
        ListAndShow(tree_->FolderOf(item), item);
}

void FileSelect::RefreshCommand()
{
    // A copy, because listing the folder again updates the state it comes from. Nothing happens
    // before a first folder is listed, during a long operation or while the window is disabled.
    const QString folder = state_->CurrentFolder();
    if (!folder.isEmpty() && !state_->LongOps().Running() && isEnabled())
        ListAndShow(folder, nullptr);
}

void FileSelect::ListAndShow(const QString& folder, QTreeWidgetItem* readChildrenOf)
{
    SetBusyCursor(Qt::WaitCursor);
    try {
        statusBar1_->SetText(2, QStringLiteral("ファイル名取得中．．．"));
        state_->ListFolder(folder);
        // Subfolders are read after the listing, so an unreadable folder stops here before the
        // tree is touched. A refresh passes null and leaves the tree as it is.
        if (readChildrenOf)
            tree_->ReadChildrenOnce(readChildrenOf);
        RestoreCursor();
        statusBar1_->SetText(2, QString());
        ShowListingInGrid();
    } catch (const TarnivoError& e) {
        RestoreCursor();
        Prompt().Message(QStringLiteral("TreeView1  ") + e.Description());
    }
}

void FileSelect::TriggerIfEnabled(const QString& name)
{
    if (QAction* a = menus_.Action(name); a && a->isEnabled())
        a->trigger();
}

bool FileSelect::TreeHolds(const QTreeWidgetItem* item) const
{
    // Compares addresses and never looks into item, which may have been deleted since it was kept.
    // The walk covers the whole tree.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (*it == item)
            return true;
    return false;
}

bool FileSelect::OpenFolderInTree(const QString& folder)
{
    // The closing slash keeps a match on whole folder names, so a volume folder /mnt/disk/ does
    // not fit /mnt/disk2.
    const QString wanted = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // The volume whose folder is the longest start of the path.
    QTreeWidgetItem* item = nullptr;
    qsizetype matched = -1;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree_->topLevelItem(i);
        const QString rootFolder = tree_->FolderOf(root);
        // With volumes / and /mnt/disk/ and the folder /mnt/disk/a/b/, matched goes from 1 to 10
        // and the second volume is taken. What is left, a/b/, splits into the names a and b. On
        // equal lengths the earlier volume stays.
        if (rootFolder.size() > matched && wanted.startsWith(rootFolder)) {
            item = root;
            matched = rootFolder.size();
        }
    }
    if (!item)
        return false;
    const QStringList names = wanted.mid(matched).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    try {
        for (const QString& name : names) {
            // Child nodes are filled in on demand, so each level must be read before a name can be
            // looked for in it.
            tree_->ReadChildrenOnce(item);
            QTreeWidgetItem* child = nullptr;
            for (int i = 0; i < item->childCount() && !child; ++i)
                if (item->child(i)->text(0) == name)
                    child = item->child(i);
            if (!child)
                return false;
            // The parent is opened and then left behind, so the target itself is not expanded
            // here; NodeClick toggles it, and expanding it first would make that click fold it. If
            // a later name is missing, the parents opened so far stay open.
            item->setExpanded(true);
            item = child;
        }
    } catch (const TarnivoError&) {
        return false;
    }
    tree_->scrollToItem(item);
    NodeClick(item);
    // NodeClick reports its own failures and returns nothing, so success is read from the folder
    // the state now holds.
    return state_->CurrentFolder() == wanted;
}

void FileSelect::ExitCommand()
{
    timer1_->stop();
    timer2_->stop();
    // Folder, window geometry, grid style and tree width go into the record first, since
    // SaveSettings writes what the record holds. Without a store nothing is saved, but the program
    // still ends.
    state_->Options().lastFolder = state_->CurrentFolder();
    TakeWindowIntoSettings(state_->Options(), FormGeometryTwips(), grid_->Style(), treeWidthTwips_);
    if (store_)
        SaveSettings(*store_, state_->Options(), FormWindowState());
    // A long operation stops after the item in work; the program ends when
    // it has given everything back.
    state_->LongOps().QuitWhenIdle([this] { emit exitRequested(); });
}

void FileSelect::closeEvent(QCloseEvent* event)
{
    // The close box ends the program without saving the options: closing
    // the last window quits the application.
    timer1_->stop();
    timer2_->stop();
    event->accept();
    // The options stay as they were; only where the user was is kept.
    if (store_ && state_->Options().startInLastFolder)
        SaveLastFolder(*store_, state_->CurrentFolder());
    // Quitting waits for the event loop: a running long operation must stop
    // for it to get there.
    if (state_->LongOps().Running())
        state_->LongOps().QuitWhenIdle([] { QCoreApplication::quit(); });
}

// Lowers the run flag and returns without waiting; a running operation ends on its own, after the
// item in work.
void FileSelect::StopCommand()
{
    state_->LongOps().SetStopButtonRunning(false);
    timer1_->stop();
    state_->LongOps().SetRunFlag(false);
}

void FileSelect::ShowGridPanel()
{
    grid_->show();
    panel3_->hide();
}

void FileSelect::ShowRegisteredPanel()
{
    panel3_->show();
    grid_->hide();
}

void FileSelect::VersionInfo()
{
    Prompt().Message(QStringLiteral("Tarnivo  %1.%2%3")
                         .arg(TARNIVO_VERSION_MAJOR)
                         .arg(TARNIVO_VERSION_MINOR)
                         .arg(TARNIVO_VERSION_PATCH),
                     Prompter::Icon::Information);
}

void FileSelect::UpdateSortChecks()
{
    // The enum values serve as the menu indexes, so the order of SortKey and SortOrder must match
    // the numbered actions. There are four key entries but three key buttons: with key 3 none of
    // those buttons is checked.
    for (int k = 0; k < 4; ++k)
        menus_.Action(QStringLiteral("SortJikkou(%1)").arg(k))
            ->setChecked(int(state_->Navigation().Key()) == k);
    for (int k = 0; k < 2; ++k)
        menus_.Action(QStringLiteral("SortJyun(%1)").arg(k))
            ->setChecked(int(state_->Navigation().Order()) == k);
    const SortKey key = state_->Navigation().Key();
    const SortOrder order = state_->Navigation().Order();
    menus_.Button(QStringLiteral("btnSortFilename"))->setChecked(key == SortKey::Name);
    menus_.Button(QStringLiteral("btnSortFilesize"))->setChecked(key == SortKey::Size);
    menus_.Button(QStringLiteral("btnSortFiledate"))->setChecked(key == SortKey::Date);
    menus_.Button(QStringLiteral("btnSortUp"))->setChecked(order == SortOrder::Ascending);
    menus_.Button(QStringLiteral("btnSortDown"))->setChecked(order == SortOrder::Descending);
}

void FileSelect::SortCommand(int key)
{
    // A key outside 0 to 3 is pulled to the nearest end, so 7 becomes 3. The order chosen before
    // is kept.
    state_->Navigation().SetSort(SortKey(qBound(0, key, 3)), state_->Navigation().Order());
    UpdateSortChecks();
    state_->SortListing();
    GridCells& cells = grid_->Cells();
    for (int i = 0; i < state_->Listing().Count(); ++i) {
        // Pictures are kept by cell index, and after sorting an index stands for another file.
        // Each is cleared so that no cell shows the wrong picture until LoadThumbnails fills it
        // again.
        cells.ClearPicture(i);
        // A stale mark belonged to the file the cell showed before.
        cells.SetStale(i, false);
    }
    grid_->RefreshCaptions();
    try {
        state_->LoadThumbnails();
    } catch (const TarnivoError& e) {
        Prompt().Message(e.Description());
    }
}

void FileSelect::SortOrderCommand(int order)
{
    state_->Navigation().SetSort(state_->Navigation().Key(), SortOrder(qBound(0, order, 1)));
    // Goes through SortCommand with the key unchanged, so the new order gets the same sorting,
    // clearing and reloading.
    SortCommand(int(state_->Navigation().Key()));
}

void FileSelect::SelectAllCommand()
{
    grid_->SelectAll();
}

void FileSelect::ChangeFontCommand()
{
    const std::optional<QFont> chosen = Prompt().ChooseFont(grid_->Style().captionFont);
    // A cancelled dialog gives no font and changes nothing. A chosen one goes to the grid, to be
    // seen now, and to the options, to be saved.
    if (!chosen)
        return;
    const QFont& font = *chosen;
    grid_->SetCaptionFont(font);
    TakeCaptionFontIntoSettings(state_->Options(), font);
}

void FileSelect::OpenCell(int i)
{
    const FolderListing& listing = state_->Listing();
    if (i < 0 || i >= listing.Count())
        return;
    // The kind is decided here, once, and handed down with the cell.
    if (const PictureFormat format = PictureFormatOf(listing[i].fileName); format != PictureFormat::None)
        state_->ActivatePicture(i, format);
    else if (PictureKindOf(listing[i].fileName) == 2)
        Opener().Open(listing.FullPath(i));
}

void FileSelect::ProgramJikkou()
{
    const FolderListing& listing = state_->Listing();
    // Label25 counts from 1 and the listing from 0: 5 means index 4, and 0 becomes -1, which the
    // range test turns away.
    const int i = grid_->Label25() - 1;
    if (i < 0 || i >= listing.Count())
        return;
    Opener().Open(listing.FullPath(i));
}

void FileSelect::OnCellsDropped(QTreeWidgetItem* item, bool copy)
{
    const QString destination = tree_->FolderOf(item);
    state_->DropCells(destination, copy);
    tree_->SetDropHighlight(nullptr);
}

void FileSelect::OnFilesDropped(QTreeWidgetItem* item, const QStringList& files)
{
    // A drop is refused during a long operation or when it hit no node. The highlight is cleared
    // on this path too, or the node would stay marked.
    if (state_->LongOps().Running() || !item) {
        tree_->SetDropHighlight(nullptr);
        return;
    }
    const QString destination = tree_->FolderOf(item);
    state_->DropFiles(files, destination);
    tree_->SetDropHighlight(nullptr);
}
