/*
 * Builds the main window's commands as disabled, unconnected QActions, leaving the caller to
 * enable and wire them. Menu items go through Builder::Add, which files each action in one hash
 * under its object name; toolbar buttons come from kToolbarButtons and go into a second hash under
 * their key. The later steps of BuildMainMenus (initial check marks, shown keys, the description
 * pass) find their actions through these hashes, so an item must be added before the step that
 * looks it up.
 */
#include "app/MainMenus.h"

#include "app/ToolButtonAccessible.h"
#include "platform/AccessibleName.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

// Row order is button order on the toolbar. BuildMainMenus compares the keys as text to choose
// checkable buttons and separators, so a renamed key must be changed there too. An empty icon asks
// for the drawn glyph. The size is fixed at 19 here and in the header: with fewer rows the rest
// would hold null pointers, which the toolbar loop would dereference.
const ToolbarButton kToolbarButtons[19] = {
    {"btnEndProgram", "ﾌﾟﾛｸﾞﾗﾑを終了します。", "application-exit", "終"},
    {"btnPrint", "選択された画像を印刷します。", "document-print", "印"},
    {"btnThumbSakuseiRenzoku", "ｻﾑﾈｲﾙを作成します。(連続)", "media-seek-forward", "連"},
    {"btnThumbSakusei", "ｻﾑﾈｲﾙを作成します。(現ﾃﾞｨﾚｸﾄﾘ)", "view-grid", "作"},
    {"btnSortFilename", "ﾌｧｲﾙ名で並べ替えをします。", "", "名"},
    {"btnSortFilesize", "ﾌｧｲﾙｻｲｽﾞで並べ替えをします。", "", "容"},
    {"btnSortFiledate", "日付で並べ替えをします。", "", "日"},
    {"btnSortUp", "昇順に並べ替えをします。", "view-sort-ascending", "↑"},
    {"btnSortDown", "降順に並べ替えをします。", "view-sort-descending", "↓"},
    {"btnFileCopyto", "ﾌｧｲﾙを ｺﾋﾟｰ します。", "edit-copy", "複"},
    {"btnFileMoveto", "ﾌｧｲﾙを 移動 します。", "edit-cut", "移"},
    {"btnFileNameHenkou", "ﾌｧｲﾙ名を変更します。", "document-edit", "変"},
    {"btnFileSakujyo", "ﾌｧｲﾙを削除します。", "edit-delete", "削"},
    {"btnFileProperty", "画像ﾌﾟﾛﾊﾟﾃｨを表示します。", "document-properties", "情"},
    {"btnSettei", "設定ｳｨﾝﾄﾞｳを表示します。", "preferences-system", "設"},
    {"btnFind", "ﾌｧｲﾙを検索します。", "edit-find", "検"},
    {"btnSetWallpaperCenter", "壁紙に設定(中央)", "", "中"},
    {"btnSetWallpaperTile", "壁紙に設定(タイル)", "", "タ"},
    {"btnStopProgress", "中断します。", "process-stop", "止"},
};

namespace {

// Draws a stand-alone button face for commands without a theme icon: one character centred in a
// light rounded box.
QIcon GlyphIcon(const QString& glyph)
{
    QPixmap pm(24, 24);
    // A new QPixmap has undefined content; the fill keeps the corners outside the rounded box
    // clear.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(235, 235, 235));
    // The half-pixel offset puts the one-pixel outline on whole pixels: around 1.5 it covers 1 to
    // 2, and around 22.5 it covers 22 to 23, inside the 24-pixel square.
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
    QFont f = p.font();
    // Sized in pixels, not points, so the character fits the fixed square at any screen
    // resolution.
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

struct Builder
{
    // A reference to the caller's result, which must outlive the builder.
    MainMenus& m;

    // The menu owns the new action; the hash only points to it. Names must be unique across all
    // the menus, since inserting a name again replaces the earlier entry and leaves that item out
    // of reach of Action(). The action is returned so that a caller can chain a shortcut or a
    // check mark.
    QAction* Add(QMenu* menu, const QString& name, const QString& caption)
    {
        auto* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setEnabled(false);
        m.actions.insert(name, a);
        return a;
    }
};

} // namespace

MainMenus BuildMainMenus(QMainWindow* window)
{
    MainMenus m;
    Builder b{m};
    QMenuBar* bar = window->menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    // Menus themselves are not entered in m.actions; only their object names identify them.
    file->setObjectName(QStringLiteral("MenuFile"));
    b.Add(file, QStringLiteral("PrtSettei"), QStringLiteral("ﾌﾟﾘﾝﾀｰの設定(&P)"));
    file->addSeparator();
    QMenu* db = file->addMenu(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ(&D)"));
    db->setObjectName(QStringLiteral("MenuDatabase"));
    b.Add(db, QStringLiteral("DBCompress"), QStringLiteral("最適化(ｺﾝﾊﾟｸﾄ)"));
    b.Add(db, QStringLiteral("DBCount"), QStringLiteral("登録ｻﾑﾈｲﾙ数"));
    b.Add(db, QStringLiteral("DBClear"), QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ　ｸﾘｱ"));
    file->addSeparator();
    // The shortcut does not fire while the action is disabled, so it works only once the window
    // has enabled the item.
    b.Add(file, QStringLiteral("Owari"), QStringLiteral("終了(&X)"))
        // Qt's own quit key is Ctrl+Q on X11, but not on every platform theme.
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* thumb = bar->addMenu(QStringLiteral("ｻﾑﾈｲﾙ(&S)"));
    thumb->setObjectName(QStringLiteral("MenuThumb"));
    b.Add(thumb, QStringLiteral("ThumbSakusei"), QStringLiteral("ｻﾑﾈｲﾙ作成 (現ﾌｫﾙﾀﾞ)"));
    b.Add(thumb, QStringLiteral("ThumbSakuseiRenzoku"), QStringLiteral("ｻﾑﾈｲﾙ作成 (連続)"));
    thumb->addSeparator();
    b.Add(thumb, QStringLiteral("ThumbAllSelect"), QStringLiteral("ｻﾑﾈｲﾙ全選択"));
    thumb->addSeparator();
    b.Add(thumb, QStringLiteral("ThumbDelete"), QStringLiteral("独立ｻﾑﾈｲﾙ削除 (現ﾌｫﾙﾀﾞ)"));
    b.Add(thumb, QStringLiteral("ThumbDeleteRenzoku"), QStringLiteral("独立ｻﾑﾈｲﾙ削除 (連続)"));

    QMenu* sort = bar->addMenu(QStringLiteral("並べ替え(&E)"));
    sort->setObjectName(QStringLiteral("MenuSort"));
    const QString keys[3] = {QStringLiteral("ﾌｧｲﾙ名順"), QStringLiteral("ﾌｧｲﾙｻｲｽﾞ順"),
                             QStringLiteral("日付順")};
    // The number in the name is the sort key's index: k = 1 gives "SortJikkou(1)" with the file
    // size caption. Key 3 is added further down, after the two directions, so an index is not a
    // position in the menu.
    for (int k = 0; k < 3; ++k)
        b.Add(sort, QStringLiteral("SortJikkou(%1)").arg(k), keys[k])->setCheckable(true);
    sort->addSeparator();
    b.Add(sort, QStringLiteral("SortJyun(0)"), QStringLiteral("昇順"))->setCheckable(true);
    b.Add(sort, QStringLiteral("SortJyun(1)"), QStringLiteral("降順"))->setCheckable(true);
    // The date taken, after every item of old so that none of them moves.
    sort->addSeparator();
    b.Add(sort, QStringLiteral("SortJikkou(3)"), QStringLiteral("撮影日"))->setCheckable(true);
    // Starts as file name, ascending, matching the toolbar buttons checked at the end. No
    // QActionGroup ties these items, so checking one does not uncheck the others; the code that
    // handles them has to do that.
    m.Action(QStringLiteral("SortJikkou(0)"))->setChecked(true);
    m.Action(QStringLiteral("SortJyun(0)"))->setChecked(true);

    QMenu* view = bar->addMenu(QStringLiteral("表 示(&V)"));
    view->setObjectName(QStringLiteral("MenuView"));
    b.Add(view, QStringLiteral("Gazou_Ichiran"), QStringLiteral("画像一覧ｳｨﾝﾄﾞｳ"));
    view->addSeparator();
    // In both indexed pairs below, 0 works on the current folder and 1 on the registered files.
    b.Add(view, QStringLiteral("Slideshow(0)"), QStringLiteral("ｽﾗｲﾄﾞｼｮｰ(現ﾌｫﾙﾀﾞ)"));
    b.Add(view, QStringLiteral("Slideshow(1)"), QStringLiteral("ｽﾗｲﾄﾞｼｮｰ(登録ﾌｧｲﾙ)"));
    view->addSeparator();
    b.Add(view, QStringLiteral("KabegamiChange(0)"), QStringLiteral("壁紙自動切替(現ﾌｫﾙﾀﾞ)"));
    b.Add(view, QStringLiteral("KabegamiChange(1)"), QStringLiteral("壁紙自動切替(登録ﾌｧｲﾙ)"));
    view->addSeparator();
    b.Add(view, QStringLiteral("Slide_Kabegami"), QStringLiteral("ｽﾗｲﾄﾞｼｮｰ/壁紙自動切替　登録ﾌｧｲﾙ"));
    view->addSeparator();
    b.Add(view, QStringLiteral("RenzokuHyouji"), QStringLiteral("画像連続表示"));
    view->addSeparator();
    b.Add(view, QStringLiteral("Settei2"), QStringLiteral("設 定"));

    QMenu* other = bar->addMenu(QStringLiteral("その他(&O)"));
    other->setObjectName(QStringLiteral("MenuOther"));
    b.Add(other, QStringLiteral("VerInfo"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));

    // The cell menu; its names carry a "Menu2." prefix where the bar has the
    // same command.
    m.menu2 = new QMenu(window);
    m.menu2->setObjectName(QStringLiteral("Menu2"));
    QMenu* m2 = m.menu2;
    b.Add(m2, QStringLiteral("GazouHyouji"), QStringLiteral("表示"));
    b.Add(m2, QStringLiteral("FileProperty"), QStringLiteral("プロパティ"));
    m2->addSeparator();
    b.Add(m2, QStringLiteral("ProgramJikkou"), QStringLiteral("関連するｱﾌﾟﾘｹｰｼｮﾝの実行"));
    m2->addSeparator();
    b.Add(m2, QStringLiteral("SetWallpaperCenter"), QStringLiteral("壁紙に設定(中央)"));
    b.Add(m2, QStringLiteral("SetWallpaperTile"), QStringLiteral("壁紙に設定(ﾀｲﾙ)"));
    m2->addSeparator();
    b.Add(m2, QStringLiteral("Touroku"), QStringLiteral("ｽﾗｲﾄﾞｼｮｰ/壁紙自動切替に登録"));
    m2->addSeparator();
    // Named apart from the bar's "ThumbAllSelect" because both live in the same hash.
    b.Add(m2, QStringLiteral("ThumbAllSelect2"), QStringLiteral("サムネイル全選択"));
    b.Add(m2, QStringLiteral("ThumbSakuseiKobetu"), QStringLiteral("サムネイル作成"));
    b.Add(m2, QStringLiteral("ThumbSakujyo"), QStringLiteral("サムネイル削除"));
    m2->addSeparator();
    b.Add(m2, QStringLiteral("FileSakujyo"), QStringLiteral("ファイル削除"));
    b.Add(m2, QStringLiteral("FileMoveTo"), QStringLiteral("ファイル移動"));
    b.Add(m2, QStringLiteral("FileCopyTo"), QStringLiteral("ファイルコピー"));
    b.Add(m2, QStringLiteral("FileNameHenkou"), QStringLiteral("ファイル名変更"));
    m2->addSeparator();
    b.Add(m2, QStringLiteral("PrtStyleSet"), QStringLiteral("印刷"));
    m2->addSeparator();
    b.Add(m2, QStringLiteral("ChangeFont"), QStringLiteral("フォント変更"));
    // The cell menu and "ｻﾑﾈｲﾙ全選択" show the keys the focused grid answers;
    // they act only there (and in the open menu), never from the tree or the
    // registered files list, whose Ctrl+A selects its own entries.
    const auto showKey = [&m](const char* name, const QKeySequence& key) {
        // Action() gives null for an unknown name and the next line would dereference it, so the
        // names below must match items added above.
        QAction* a = m.Action(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
    };
    // This key is given to two actions, one in the bar and one in the cell menu. Two enabled
    // actions with the same window-wide key would be ambiguous to Qt, and neither would be
    // triggered.
    showKey("ThumbAllSelect", QKeySequence(QKeySequence::SelectAll));
    showKey("GazouHyouji", QKeySequence(Qt::Key_Enter));
    showKey("ThumbAllSelect2", QKeySequence(QKeySequence::SelectAll));
    showKey("FileSakujyo", QKeySequence(QKeySequence::Delete));
    showKey("FileNameHenkou", QKeySequence(Qt::Key_F2));

    // Like Menu2, owned by the window but not added to the menu bar, so it appears only when
    // popped up.
    m.menu3 = new QMenu(window);
    m.menu3->setObjectName(QStringLiteral("Menu3"));
    b.Add(m.menu3, QStringLiteral("FolderSakusei"), QStringLiteral("ﾌｫﾙﾀﾞの作成"));
    b.Add(m.menu3, QStringLiteral("FolderSakujyo"), QStringLiteral("ﾌｫﾙﾀﾞの削除"));
    b.Add(m.menu3, QStringLiteral("FolderIdou"), QStringLiteral("ﾌｫﾙﾀﾞの移動"));
    b.Add(m.menu3, QStringLiteral("FolderCopyTo"), QStringLiteral("ﾌｫﾙﾀﾞのｺﾋﾟｰ"));
    b.Add(m.menu3, QStringLiteral("FolderNameHenkou"), QStringLiteral("ﾌｫﾙﾀﾞの名前変更"));

    // The toolbar lives in the window's own client area (placed by the layout).
    // Its buttons answer the accessibility bus as clicks do.
    ToolButtonAccessible::Install();
    // Made as a plain child: without addToolBar, QMainWindow neither docks nor sizes it.
    m.toolbar = new QToolBar(window);
    NameForBus(m.toolbar, QStringLiteral("Toolbar1"));
    m.toolbar->setMovable(false);
    m.toolbar->setIconSize(QSize(24, 24));
    // Inside this loop b is a table row and hides the Builder of the same name.
    for (const ToolbarButton& b : kToolbarButtons) {
        const QString key = QString::fromLatin1(b.key);
        const QString tip = QString::fromUtf8(b.toolTip);
        // The glyph is used in two cases: the row names no icon, or the desktop theme lacks it.
        // "btnSortFilename" always gets 名; "btnFind" gets 検 only when the theme has no
        // "edit-find".
        QIcon icon = *b.icon ? QIcon::fromTheme(QString::fromLatin1(b.icon)) : QIcon();
        if (icon.isNull())
            icon = GlyphIcon(QString::fromUtf8(b.glyph));
        QAction* a = m.toolbar->addAction(icon, tip);
        a->setObjectName(key);
        a->setToolTip(tip);
        a->setEnabled(false);
        // The five sort buttons and the stop button hold a state. As in the menu, no group makes
        // the sort buttons exclusive.
        if (key == QLatin1String("btnSortFilename") || key == QLatin1String("btnSortFilesize") ||
            key == QLatin1String("btnSortFiledate") || key == QLatin1String("btnSortUp") ||
            key == QLatin1String("btnSortDown") || key == QLatin1String("btnStopProgress"))
            a->setCheckable(true);
        // The toolbar makes a separate tool button widget for the action, and the action's object
        // name does not pass to it, so the widget is named itself.
        if (QWidget* w = m.toolbar->widgetForAction(a))
            NameForBus(w, key, tip);
        m.buttons.insert(key, a);
        // A separator follows each of these keys, which splits the 19 buttons into groups of 1, 1,
        // 2, 3, 2, 5, 2, 2 and 1.
        if (key == QLatin1String("btnEndProgram") || key == QLatin1String("btnPrint") ||
            key == QLatin1String("btnThumbSakusei") || key == QLatin1String("btnSortFiledate") ||
            key == QLatin1String("btnSortDown") || key == QLatin1String("btnFileProperty") ||
            key == QLatin1String("btnFind") || key == QLatin1String("btnSetWallpaperTile"))
            m.toolbar->addSeparator();
    }
    m.Button(QStringLiteral("btnSortFilename"))->setChecked(true);
    m.Button(QStringLiteral("btnSortUp"))->setChecked(true);
    // Runs after the last menu item is added, since a later one would miss it. QAction has no
    // property of this name, so Qt stores it as a dynamic one. Toolbar buttons are not covered;
    // their widgets were named in the loop.
    for (auto it = m.actions.begin(); it != m.actions.end(); ++it)
        it.value()->setProperty("accessibleDescription", it.key());
    // The result holds plain pointers to objects owned by the window and its menus, so copies of
    // it are valid only while the window lives.
    return m;
}
