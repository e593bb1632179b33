/*
 * Assembles the widgets a command works on, without a layout, and ties them to one BrowserState
 * that the window owns. A node click lists the folder in the state, then the grid builds its cells
 * from that listing, and the thumbnails load last. The fixture wraps this with a scripted prompter
 * and the catalog path.
 */
#include "SmallWindow.h"

#include "app/LongOperation.h"
#include "app/PanelBar.h"
#include "app/RegisteredPanel.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "platform/Environment.h"

#include <QProgressBar>
#include <QTimer>

SmallWindow::SmallWindow() : state_(std::make_unique<BrowserState>())
{
    resize(800, 600);
    menus_ = BuildMainMenus(this);
    auto* client = new QWidget(this);
    setCentralWidget(client);
    tree_ = new FolderTree(client);
    grid_ = new ThumbnailGrid(client);
    grid_->setGeometry(0, 0, 800, 560);
    grid_->SetListing(&state_->Listing());
    statusBar1_ = new PanelBar(QStringLiteral("StatusBar1"), 2, client);
    progress_ = new QProgressBar(client);
    panel3_ = new RegisteredPanel(state_->Registered(), Tpy(), client);
    panel3_->hide();
    timer1_ = new QTimer(this);
    timer2_ = new QTimer(this);
    // Made after the menus, status bar and tree, whose values it takes here.
    state_->SetLongOperations(
        std::make_unique<LongOperations>(this, menus_, statusBar1_, tree_, Tpx(), Tpy()));
    // The grid releases its cells before the listing it was given changes under it.
    connect(state_.get(), &BrowserState::listingAboutToChange, grid_, &ThumbnailGrid::ReleaseCells);
}

SmallWindow::~SmallWindow()
{
    // The widgets go before the state whose listing and list they show.
    delete centralWidget();
}

void SmallWindow::ShowRegisteredPanel()
{
    // Shown before the grid is hidden, so a check run at the show event finds the grid not yet
    // hidden.
    panel3_->show();
    grid_->hide();
}

void SmallWindow::ShowGridPanel()
{
    grid_->show();
    panel3_->hide();
}

void SmallWindow::NodeClick(QTreeWidgetItem* item)
{
    state_->ListFolder(tree_->FolderOf(item));
    ShowListingInGrid();
}

void SmallWindow::ShowListingInGrid()
{
    grid_->LoadGridCells();
    grid_->LayoutGrid();
    state_->LoadThumbnails();
}

SmallWindowFixture::SmallWindowFixture()
{
    SetPrompter(&prompter_);
    window_ = std::make_unique<SmallWindow>();
    window_->State().Paths().appFolder = AppFolderPath();
    window_->State().Paths().catalogPath = window_->State().Paths().appFolder + QStringLiteral("PicFile.mdb");
}

SmallWindowFixture::~SmallWindowFixture()
{
    // The window is destroyed while the prompter is still installed.
    window_.reset();
    SetPrompter(nullptr);
}
