#include "app/FileSelect.h"

#include "app/PanelBar.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "platform/ColorNumber.h"
#include "platform/Environment.h"
#include "platform/Error.h"
#include "platform/FileOpener.h"
#include "platform/NumberText.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "show/RegisteredList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <cmath>

// The splitter bar Picture3: reports its mouse in twips to the window.
class SplitterBar : public QWidget
{
public:
    SplitterBar(FileSelect* window, QWidget* parent) : QWidget(parent), window_(window)
    {
        setObjectName(QStringLiteral("Picture3"));
        setAccessibleDescription(QStringLiteral("Picture3"));
        setAutoFillBackground(true);
        setCursor(Qt::SplitHCursor);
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
        if (e->button() == Qt::LeftButton)
            window_->SplitterDown();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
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
    return int(std::lround(twips / tpp));
}

} // namespace

FileSelect::FileSelect(SettingsStore* store, QWidget* parent)
    : QMainWindow(parent), store_(store), registered_(new RegisteredList(this))
{
    setObjectName(QStringLiteral("FileSelect"));
    setAccessibleDescription(QStringLiteral("FileSelect"));
    setWindowTitle(QStringLiteral("Tarnivo"));
    const ScreenMetrics screen = Screen();
    tpx_ = screen.twipsPerPixelX;
    tpy_ = screen.twipsPerPixelY;
    BuildWidgets();
    WireCommands();

    // The load step: centred at the design size, grid panel shown, drives filled.
    const double w = settings_.formWidth, h = settings_.formHeight;
    settings_.formLeft = (screen.widthTwips - w) / 2;
    settings_.formTop = (screen.heightTwips - h) / 2;
    SetFormGeometryTwips(settings_.formTop, settings_.formLeft, h, w);
    ShowGridPanel();
    tree_->FillDrives(ListVolumes());
}

FileSelect::~FileSelect() = default;

void FileSelect::BuildWidgets()
{
    menus_ = BuildMainMenus(this);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("FileSelectClient"));
    setCentralWidget(client_);
    client_->installEventFilter(this);
    menus_.toolbar->setParent(client_);

    statusBar2_ = new PanelBar(QStringLiteral("StatusBar2"), 4, client_);
    statusBar2_->SetText(3, QStringLiteral("ﾌｧｲﾙ数"));
    statusBar1_ = new PanelBar(QStringLiteral("StatusBar1"), 2, client_);
    progress_ = new QProgressBar(client_);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setAccessibleDescription(QStringLiteral("ProgressBar1"));
    progress_->setTextVisible(false);
    progress_->hide();

    tree_ = new FolderTree(client_);
    splitter_ = new SplitterBar(this, client_);

    grid_ = new ThumbnailGrid(client_);
    grid_->SetListing(&listing_);

    panel3_ = new QFrame(client_);
    panel3_->setObjectName(QStringLiteral("SSPanel3"));
    panel3_->setAccessibleDescription(QStringLiteral("SSPanel3"));
    label19_ = new QLabel(panel3_);
    label19_->setObjectName(QStringLiteral("Label19"));
    label19_->setAccessibleDescription(QStringLiteral("Label19"));
    label20_ = new QLabel(QStringLiteral("0"), panel3_);
    label20_->setObjectName(QStringLiteral("Label20"));
    label20_->setAccessibleDescription(QStringLiteral("Label20"));
    label21_ = new QLabel(QStringLiteral("0"), panel3_);
    label21_->setObjectName(QStringLiteral("Label21"));
    label21_->setAccessibleDescription(QStringLiteral("Label21"));
    list1_ = new QListWidget(panel3_);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setAccessibleDescription(QStringLiteral("List1"));
    list1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QString options[2] = {QStringLiteral("展開しない"), QStringLiteral("展開する")};
    for (int i = 0; i < 2; ++i) {
        childOption_[i] = new QRadioButton(options[i], panel3_);
        childOption_[i]->setObjectName(QStringLiteral("SSOption1(%1)").arg(i));
        childOption_[i]->setAccessibleDescription(childOption_[i]->objectName());
        connect(childOption_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                settings_.childDirTenkai = i;
        });
    }
    childOption_[0]->setChecked(true);
    label19_->setGeometry(8, 8, 600, 20);
    label20_->setGeometry(8, 32, 120, 20);
    label21_->setGeometry(140, 32, 120, 20);
    childOption_[0]->setGeometry(280, 32, 110, 20);
    childOption_[1]->setGeometry(400, 32, 110, 20);
    list1_->move(8, 60);
    connect(registered_, &RegisteredList::changed, this, [this] {
        list1_->clear();
        list1_->addItems(registered_->Entries());
    });

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(1000);

    connect(tree_, &FolderTree::nodeClicked, this, [this](QTreeWidgetItem* item) {
        if (!longOperation_)
            NodeClick(item);
    });
    connect(tree_, &FolderTree::folderMenuRequested, this, [this](QPoint pos) { menus_.menu3->exec(pos); });
    connect(tree_, &FolderTree::cellsDropped, this, &FileSelect::OnCellsDropped, Qt::QueuedConnection);
    connect(grid_, &ThumbnailGrid::statusTextChanged, this,
            [this](const QString& t) { statusBar1_->SetText(2, t); });
    connect(grid_, &ThumbnailGrid::cellMenuRequested, this,
            [this](int, const QPoint& pos) { menus_.menu2->popup(pos); });
    connect(grid_, &ThumbnailGrid::cellActivated, this, &FileSelect::OpenCell);
}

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
    for (int k = 0; k < 3; ++k)
        Connect(QStringLiteral("SortJikkou(%1)").arg(k), [this, k] { SortCommand(k); });
    for (int k = 0; k < 2; ++k)
        Connect(QStringLiteral("SortJyun(%1)").arg(k), [this, k] { SortOrderCommand(k); });
    Connect(QStringLiteral("ThumbAllSelect"), [this] { SelectAllCommand(); });
    Connect(QStringLiteral("ThumbAllSelect2"), [this] { SelectAllCommand(); });
    Connect(QStringLiteral("ChangeFont"), [this] { ChangeFontCommand(); });
    Connect(QStringLiteral("ProgramJikkou"), [this] { ProgramJikkou(); });
    // Every button goes through the key dispatch. A button that runs a menu
    // command is available exactly when that command is.
    for (const ToolbarButton& b : kToolbarButtons) {
        const QString key = QLatin1String(b.key);
        QAction* button = menus_.Button(key);
        connect(button, &QAction::triggered, this, [this, key] { ToolbarClick(key); });
        if (QAction* command = menus_.Action(SharedMenuCommand().value(key))) {
            button->setEnabled(command->isEnabled());
            connect(command, &QAction::changed, button,
                    [button, command] { button->setEnabled(command->isEnabled()); });
        }
    }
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
        if (QAction* m = menus_.Action(SharedMenuCommand().value(key)); m && m->isEnabled())
            m->trigger();
    }
}

QRectF FileSelect::FormGeometryTwips() const
{
    const QRect f = frameGeometry();
    return QRectF(f.x() * tpx_, f.y() * tpy_, f.width() * tpx_, f.height() * tpy_);
}

void FileSelect::SetFormGeometryTwips(double top, double left, double height, double width)
{
    const int frameExtraW = frameGeometry().width() - geometry().width();
    const int frameExtraH = frameGeometry().height() - geometry().height();
    move(Px(left, tpx_), Px(top, tpy_));
    resize(qMax(1, Px(width, tpx_) - frameExtraW), qMax(1, Px(height, tpy_) - frameExtraH));
}

int FileSelect::FormWindowState() const
{
    if (windowState() & Qt::WindowMinimized)
        return 1;
    if (windowState() & Qt::WindowMaximized)
        return 2;
    return 0;
}

void FileSelect::SetFormWindowState(int state)
{
    Qt::WindowStates s = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == 1)
        s |= Qt::WindowMinimized;
    else if (state == 2)
        s |= Qt::WindowMaximized;
    setWindowState(s);
}

void FileSelect::ApplySettings()
{
    const Settings& s = settings_;
    GridStyle style = grid_->Style();
    style.twipsPerPixelX = tpx_;
    style.twipsPerPixelY = tpy_;
    QFont font(s.fontName);
    font.setPointSizeF(s.fontSize > 0 ? s.fontSize : 9);
    font.setBold(s.fontBold);
    font.setItalic(s.fontItalic);
    style.captionFont = font;
    // Each step that cannot use its value keeps what the cell had.
    if (const auto w = ParseNumber(s.thumbWidth))
        style.frameWidth = int(RoundHalfEven(*w * tpx_));
    if (const auto h = ParseNumber(s.thumbHeight))
        style.frameHeight = int(RoundHalfEven(*h * tpy_));
    if (const auto c = ColorNumberOf(s.gazouBackColor))
        derived_.cellBackColor = *c;
    if (const auto c = ColorNumberOf(s.gazouIchiranBackColor))
        derived_.listBackColor = *c;
    style.cellBackColor = ColorFromNumber(derived_.cellBackColor);
    style.listBackColor = ColorFromNumber(derived_.listBackColor);
    if (const auto x = ParseNumber(s.gapX))
        derived_.cellGapX = *x * tpx_;
    if (const auto y = ParseNumber(s.gapY))
        derived_.cellGapY = int(RoundHalfEven(*y * tpy_));
    style.cellGapX = derived_.cellGapX;
    style.cellGapY = derived_.cellGapY;
    style.frameBevel = Bevel(s.gazouWakuBevel);
    style.captionBevel = Bevel(s.gazouNameWakuBevel);
    style.bevelWidth = s.gazouWakuSize + 1;
    style.captionWidth = int(RoundHalfEven(s.nameBoxWidth));
    style.captionHeight = int(RoundHalfEven(s.nameBoxHeight));
    style.captionItems.fileName = s.showFileName;
    style.captionItems.fileDate = s.showFileDate;
    style.captionItems.fileSize = s.showFileSize;
    style.captionItems.picSize = s.showPicSize;
    grid_->SetStyle(style);
    childOption_[s.childDirTenkai == 1 ? 1 : 0]->setChecked(true);
    treeWidthTwips_ = s.treeWidth;
    LayoutWindow();
}

void FileSelect::LayoutWindow()
{
    if (inLayout_ || !client_)
        return;
    if (windowState() & Qt::WindowMinimized)
        return;
    inLayout_ = true;
    const double innerW = client_->width() * tpx_;
    const double innerH = client_->height() * tpy_;
    if (windowState() & Qt::WindowMaximized) {
        maximizedWidth_ = int(std::lround(FormGeometryTwips().width()));
        maximizedHeight_ = int(std::lround(FormGeometryTwips().height()));
    } else if (maximizedWidth_ != 0 && int(std::lround(FormGeometryTwips().width())) == maximizedWidth_ &&
               int(std::lround(FormGeometryTwips().height())) == maximizedHeight_) {
        // Started maximized and now restored to a screen-sized normal window.
        const ScreenMetrics screen = Screen();
        hide();
        SetFormGeometryTwips((screen.heightTwips - 9800) / 2, (screen.widthTwips - 11100) / 2, 9800, 11100);
        show();
        inLayout_ = false;
        return; // the resize this caused lays the window out again
    }
    statusBar1_->hide();
    const int toolbarH = menus_.toolbar->sizeHint().height();
    menus_.toolbar->setGeometry(0, 0, client_->width(), toolbarH);
    statusBar2_->setGeometry(0, toolbarH, client_->width(), statusBar2_->height());

    MainLayoutInput in;
    in.innerWidth = innerW;
    in.innerHeight = innerH;
    in.toolbarHeight = toolbarH * tpy_;
    in.statusBar2Top = toolbarH * tpy_;
    in.statusBar2Height = statusBar2_->height() * tpy_;
    in.statusBar1Height = statusBar1_->height() * tpy_;
    in.treeLeft = treeLeftTwips_;
    in.treeWidth = treeWidthTwips_;
    const MainLayoutResult r = LayoutMainWindow(in);
    const auto toPx = [this](const QRectF& t) {
        return QRect(Px(t.x(), tpx_), Px(t.y(), tpy_), qMax(0, Px(t.width(), tpx_)),
                     qMax(0, Px(t.height(), tpy_)));
    };
    tree_->setGeometry(toPx(r.tree));
    grid_->setGeometry(toPx(r.panel4));
    panel3_->setGeometry(toPx(r.panel4));
    statusBar2_->SetPanelWidths({Px(r.statusBar2Panels[0], tpx_), qMax(0, Px(r.statusBar2Panels[1], tpx_)),
                                 Px(r.statusBar2Panels[2], tpx_), Px(r.statusBar2Panels[3], tpx_)});
    list1_->resize(qMax(0, panel3_->width() - 16), qMax(0, panel3_->height() - list1_->y() - Px(105, tpy_)));

    statusBar1_->setGeometry(0, client_->height() - statusBar1_->height(), client_->width(),
                             statusBar1_->height());
    statusBar1_->show();
    statusBar1_->SetPanelWidths({Px(r.statusBar1Panel1, tpx_)});
    const QRect sb = statusBar1_->geometry();
    progress_->setGeometry(sb.x() + Px(15, tpx_), sb.y() + Px(30, tpy_),
                           qMax(0, Px(r.statusBar1Panel1 - 15, tpx_)), qMax(0, sb.height() - Px(30, tpy_)));
    progress_->raise();

    splitter_->hide();
    splitter_->SetColor(palette().color(QPalette::Window));
    splitter_->setGeometry(toPx(r.splitter));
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
    treeWidthTwips_ = r.treeWidth;
    settings_.treeWidth = r.treeWidth;
    settings_.panel4Left = r.panel4Left;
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
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        LayoutWindow();
}

QString FileSelect::CurrentFolder() const
{
    return statusBar2_->Text(2);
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
    const QString count = QString::number(listing_.Count());
    label20_->setText(count);
    statusBar2_->SetText(4, count);
    statusBar2_->SetText(3, QStringLiteral("ﾌｧｲﾙ数"));
}

void FileSelect::ListFolder(const QString& folder)
{
    ListFolderFiles(listing_, folder);
    UpdateCounts();
    statusBar1_->SetText(2, QStringLiteral("ファイルの並べ替え中．．．"));
    SortListing(listing_, sortKey_, sortOrder_);
    statusBar1_->SetText(2, QString());
}

void FileSelect::ShowListingInGrid()
{
    statusBar1_->SetText(2, QStringLiteral("コントロールの Load中．．．"));
    grid_->LoadGridCells();
    statusBar1_->SetText(2, QString());
    grid_->LayoutGrid();
    if (loadThumbnailsHook)
        loadThumbnailsHook();
}

void FileSelect::NodeClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    tree_->setFocus();
    SetBusyCursor(Qt::WaitCursor);
    try {
        const QString path = tree_->FolderOf(item);
        label19_->setText(path);
        statusBar2_->SetText(2, path);
        statusBar1_->SetText(2, QStringLiteral("ファイル名取得中．．．"));
        ListFolder(path);
        tree_->setCurrentItem(item);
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
        RestoreCursor();
        Prompt().Message(QStringLiteral("TreeView1  ") + e.Description());
    }
}

void FileSelect::ExitCommand()
{
    timer1_->stop();
    timer2_->stop();
    const QRectF g = FormGeometryTwips();
    settings_.formTop = g.y();
    settings_.formLeft = g.x();
    settings_.formHeight = g.height();
    settings_.formWidth = g.width();
    const GridStyle& style = grid_->Style();
    settings_.fontName = style.captionFont.family();
    settings_.fontSize = style.captionFont.pointSizeF();
    settings_.fontBold = style.captionFont.bold();
    settings_.fontItalic = style.captionFont.italic();
    settings_.nameBoxWidth = style.captionWidth;
    settings_.nameBoxHeight = style.captionHeight;
    settings_.treeWidth = treeWidthTwips_;
    if (store_)
        SaveSettings(*store_, settings_, FormWindowState());
    emit exitRequested();
}

void FileSelect::closeEvent(QCloseEvent* event)
{
    // The close box ends the program without saving the options: closing
    // the last window quits the application.
    timer1_->stop();
    timer2_->stop();
    event->accept();
}

bool FileSelect::StopButtonRunning() const
{
    return menus_.Button(QStringLiteral("btnStopProgress"))->isChecked();
}

void FileSelect::SetStopButtonRunning(bool running)
{
    menus_.Button(QStringLiteral("btnStopProgress"))->setChecked(running);
}

void FileSelect::StopCommand()
{
    SetStopButtonRunning(false);
    timer1_->stop();
    runFlag_ = false;
}

bool FileSelect::BeginLongOperation()
{
    if (longOperation_)
        return false;
    longOperation_ = true;
    // What would change the listing, the grid or the catalog waits.
    static const char* const kBlocked[] = {"DBCompress",          "DBClear",          "ThumbSakusei",
                                           "ThumbSakuseiRenzoku", "ThumbDelete",      "ThumbDeleteRenzoku",
                                           "SortJikkou(0)",       "SortJikkou(1)",    "SortJikkou(2)",
                                           "SortJyun(0)",         "SortJyun(1)",      "RenzokuHyouji",
                                           "ThumbSakuseiKobetu",  "ThumbSakujyo",     "FileSakujyo",
                                           "FileMoveTo",          "FileCopyTo",       "FileNameHenkou",
                                           "FolderSakusei",       "FolderSakujyo",    "FolderIdou",
                                           "FolderCopyTo",        "FolderNameHenkou", "Slideshow(0)",
                                           "KabegamiChange(0)"};
    for (const char* name : kBlocked)
        if (QAction* a = menus_.Action(QLatin1String(name)))
            a->setProperty("blockedByLongOperation", a->isEnabled()), a->setEnabled(false);
    for (const char* key : {"btnThumbSakusei", "btnThumbSakuseiRenzoku", "btnSortFilename", "btnSortFilesize",
                            "btnSortFiledate", "btnSortUp", "btnSortDown", "btnFileCopyto", "btnFileMoveto",
                            "btnFileNameHenkou", "btnFileSakujyo"})
        if (QAction* a = menus_.Button(QLatin1String(key)))
            a->setProperty("blockedByLongOperation", a->isEnabled()), a->setEnabled(false);
    tree_->setAcceptDrops(false);
    return true;
}

void FileSelect::EndLongOperation()
{
    if (!longOperation_)
        return;
    longOperation_ = false;
    for (QAction* a : menus_.actions)
        if (a->property("blockedByLongOperation").isValid()) {
            a->setEnabled(a->property("blockedByLongOperation").toBool());
            a->setProperty("blockedByLongOperation", QVariant());
        }
    for (QAction* a : menus_.buttons)
        if (a->property("blockedByLongOperation").isValid()) {
            a->setEnabled(a->property("blockedByLongOperation").toBool());
            a->setProperty("blockedByLongOperation", QVariant());
        }
    tree_->setAcceptDrops(true);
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
    for (int k = 0; k < 3; ++k)
        menus_.Action(QStringLiteral("SortJikkou(%1)").arg(k))->setChecked(int(sortKey_) == k);
    for (int k = 0; k < 2; ++k)
        menus_.Action(QStringLiteral("SortJyun(%1)").arg(k))->setChecked(int(sortOrder_) == k);
    menus_.Button(QStringLiteral("btnSortFilename"))->setChecked(sortKey_ == SortKey::Name);
    menus_.Button(QStringLiteral("btnSortFilesize"))->setChecked(sortKey_ == SortKey::Size);
    menus_.Button(QStringLiteral("btnSortFiledate"))->setChecked(sortKey_ == SortKey::Date);
    menus_.Button(QStringLiteral("btnSortUp"))->setChecked(sortOrder_ == SortOrder::Ascending);
    menus_.Button(QStringLiteral("btnSortDown"))->setChecked(sortOrder_ == SortOrder::Descending);
}

void FileSelect::SortCommand(int key)
{
    sortKey_ = SortKey(qBound(0, key, 2));
    UpdateSortChecks();
    statusBar1_->SetText(2, QStringLiteral("ファイルの並べ替え中．．．"));
    SortListing(listing_, sortKey_, sortOrder_);
    statusBar1_->SetText(2, QString());
    for (int i = 0; i < listing_.Count(); ++i) {
        grid_->ClearCellPicture(i);
        // A stale mark belonged to the file the cell showed before.
        grid_->SetFrameStale(i, false);
    }
    grid_->RefreshCaptions();
    if (loadThumbnailsHook) {
        try {
            loadThumbnailsHook();
        } catch (const TarnivoError& e) {
            Prompt().Message(e.Description());
        }
    }
}

void FileSelect::SortOrderCommand(int order)
{
    sortOrder_ = SortOrder(qBound(0, order, 1));
    SortCommand(int(sortKey_));
}

void FileSelect::SelectAllCommand()
{
    grid_->SelectAll();
}

void FileSelect::ChangeFontCommand()
{
    const std::optional<QFont> chosen = Prompt().ChooseFont(grid_->Style().captionFont);
    if (!chosen)
        return;
    const QFont& font = *chosen;
    grid_->SetCaptionFont(font);
    settings_.fontName = font.family();
    settings_.fontSize = font.pointSizeF();
    settings_.fontBold = font.bold();
    settings_.fontItalic = font.italic();
}

void FileSelect::OpenCell(int i)
{
    if (i < 0 || i >= listing_.Count())
        return;
    const int kind = PictureKindOf(listing_[i].fileName);
    if (kind == 2)
        Opener().Open(listing_[i].fullPath);
    else if (kind == 1 && openPictureHook)
        openPictureHook(i);
}

void FileSelect::ProgramJikkou()
{
    const int i = grid_->Label25() - 1;
    if (i < 0 || i >= listing_.Count())
        return;
    Opener().Open(listing_[i].fullPath);
}

void FileSelect::OnCellsDropped(QTreeWidgetItem* item, bool copy)
{
    const QString source = CurrentFolder();
    const QString destination = tree_->FolderOf(item);
    if (dropHook)
        dropHook(source, destination, copy);
    tree_->SetDropHighlight(nullptr);
}
