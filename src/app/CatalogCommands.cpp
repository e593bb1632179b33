/*
 * Runs the catalog's upkeep from the main window and shows how it goes, while the database work
 * itself is done by CatalogMaintenance and CatalogUpkeep. Menu actions reach the commands through
 * Wire. The quick check and the compaction work on other threads and hand text back to the
 * window's thread; the purges stay on the window's thread and let events in through a callback.
 * Compaction and the two purge commands first take a LongOperation and give up when it does not
 * start. The paths in BrowserState are shared with the settings buttons, so a late result is
 * compared with the current path before it is told, and damageTold_ keeps the background check
 * from repeating known damage.
 */
#include "app/CatalogCommands.h"

#include "app/BrowserState.h"
#include "app/ContinuousDisplay.h"
#include "app/LongOperation.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/PanelBar.h"
#include "app/ProgressWindow.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogUpkeep.h"
#include "catalog/CompactNoticeWindow.h"
#include "platform/Error.h"
#include "platform/Finally.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtConcurrent>

namespace {

// The purges call this between steps, so the window paints and clicks arrive while they run. Other
// slots can therefore run in the middle of a purge.
void Yield()
{
    QCoreApplication::processEvents();
}

} // namespace

// The main window becomes the parent and deletes this object with its children. state and parts
// are kept as references, so both must outlive it.
CatalogCommands::CatalogCommands(BrowserState& state, MainWindowParts& parts)
    : QObject(parts.Window()), state_(state), parts_(parts),
      continuous_(std::make_unique<ContinuousDisplay>(state, parts))
{
    setObjectName(QStringLiteral("CatalogCommands"));
    Wire("DBCompress", &CatalogCommands::DBCompress);
    Wire("DBCount", &CatalogCommands::DBCount);
    Wire("DBClear", &CatalogCommands::DBClear);
    Wire("ThumbDelete", &CatalogCommands::ThumbDelete);
    Wire("ThumbDeleteRenzoku", &CatalogCommands::ThumbDeleteRenzoku);
    Wire("ThumbSakujyo", &CatalogCommands::ThumbSakujyo);
    Wire("RenzokuHyouji", &CatalogCommands::RenzokuHyouji);
}

// A QtConcurrent::run task cannot be cancelled, so a check still running is waited for. Without a
// check the default future returns at once.
CatalogCommands::~CatalogCommands()
{
    check_.waitForFinished();
}

// With no catalog path, or while a check is running, checked() is emitted before this returns, so
// a caller must connect to it beforehand. The future returned then is an empty, finished one, not
// that of the running check.
QFuture<QString> CatalogCommands::CheckCatalogInBackground()
{
    const QString catalogPath = state_.Paths().catalogPath;
    if (catalogPath.isEmpty() || check_.isRunning()) {
        emit checked();
        return QtFuture::makeReadyFuture(QString());
    }
    auto* watcher = new QFutureWatcher<QString>(this);
    // Connected before setFuture, so that even a very quick check is heard. The path is captured
    // as it was at the start, to be compared with the one in use at the end.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, catalogPath] {
        // Deletion waits for the event loop, so the result can still be read on the next line, and
        // the early returns below need no clean-up.
        watcher->deleteLater();
        const QString damage = watcher->result();
        if (damage.isEmpty() || damageTold_ || catalogPath != state_.Paths().catalogPath) {
            emit checked();
            return;
        }
        // Never in the middle of a run that writes into the catalog.
        if (state_.LongOps().Running()) {
            // Single shot, or the same damage would come up again after each later run. checked()
            // is held back too: TellDamage emits it once the run has finished.
            connect(
                &state_.LongOps(), &LongOperations::finished, this,
                [this, catalogPath, damage] { TellDamage(catalogPath, damage); }, Qt::SingleShotConnection);
            return;
        }
        TellDamage(catalogPath, damage);
    });
    // The worker gets its own copy of the path and touches neither this object nor the state.
    check_ = QtConcurrent::run([catalogPath] {
        return CatalogMaintenance::CatalogDamage(catalogPath, CatalogMaintenance::CheckDepth::Quick);
    });
    watcher->setFuture(check_);
    return check_;
}

// Tests the flag and the path again, because a long operation may have come between the check's
// end and this call: a compaction may have told the damage already, or another catalog may be in
// use.
void CatalogCommands::TellDamage(const QString& catalogPath, const QString& damage)
{
    if (!damageTold_ && catalogPath == state_.Paths().catalogPath) {
        // Set before the question, so the damage counts as told whatever the answer is.
        damageTold_ = true;
        OfferNewCatalog(QStringLiteral("サムネイル データベースが壊れています。"), damage);
    }
    emit checked();
}

void CatalogCommands::OfferNewCatalog(const QString& head, const QString& damage)
{
    const QString catalogPath = state_.Paths().catalogPath;
    // The name is settled before the question, so the file name the user reads is the one the
    // damaged catalog then gets.
    const QString kept = CatalogMaintenance::DamagedCatalogName(catalogPath);
    const QString question = head + QStringLiteral("\r") + damage +
                             QStringLiteral("\r\r新しいデータベースを作りますか？\r壊れたファイルは ") +
                             QFileInfo(kept).fileName() + QStringLiteral(" として残します。");
    if (Prompt().Question(question, Prompter::Buttons::YesNo, Prompter::Icon::Exclamation) !=
        Prompter::Answer::Yes)
        return;
    try {
        CatalogMaintenance::SetDamagedCatalogAside(catalogPath, kept);
    } catch (const DbError& e) {
        Prompt().Message(CatalogDb::CreateCatalogErrorText(e.Description()));
    }
}

// A name the menus do not have is passed over, leaving that command without a menu item. The
// member pointer lets one connection form serve all the commands.
void CatalogCommands::Wire(const char* name, void (CatalogCommands::*command)())
{
    QAction* a = parts_.Menus().Action(QLatin1String(name));
    if (!a)
        return;
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
}

ProgressWindow* CatalogCommands::Progress()
{
    return state_.LongOps().Progress();
}

// Made on first use and then kept. The window owns it; the QPointer turns null if it is deleted,
// and the next call makes a new one.
CompactNoticeWindow* CatalogCommands::Notice()
{
    if (!notice_)
        notice_ = new CompactNoticeWindow(parts_.Tpx(), parts_.Tpy(), parts_.Window());
    return notice_;
}

// The cheap refusals come first (missing file, unreadable drive figures, too little space), then
// the question, and only then the long operation, so a refusal or a cancel leaves no busy state to
// undo.
void CatalogCommands::DBCompress()
{
    StartUpPaths& paths = state_.Paths();
    Settings& options = state_.Options();
    // "/tmp" becomes "/tmp/", while an empty option stays empty. The compaction below takes its
    // path from paths.compactTempPath, not from this option.
    if (!options.dbTempPath.isEmpty() && !options.dbTempPath.endsWith(QLatin1Char('/')))
        options.dbTempPath += QLatin1Char('/');
    const QString label = QStringLiteral("DBCompress  ");
    const QFileInfo catalog(paths.catalogPath);
    if (!catalog.isFile()) {
        Prompt().Message(label + QStringLiteral("ファイル '%1' が見つかりません。").arg(paths.catalogPath));
        return;
    }
    const qint64 size = catalog.size();
    qint64 freeBytes = 0;
    try {
        // Space is measured where the temporary file will be: for "/tmp/work.db" the folder asked
        // about is "/tmp".
        freeBytes = figuresOf(QFileInfo(paths.compactTempPath).absolutePath()).freeBytes;
    } catch (const TarnivoError& e) {
        Prompt().Message(label + e.Description());
        return;
    }
    // An empty text means there is room enough; any other text is the reason shown to the user.
    if (const QString refusal = CatalogMaintenance::CompactSpaceMessage(freeBytes, size);
        !refusal.isEmpty()) {
        Prompt().Message(refusal, Prompter::Icon::Exclamation);
        return;
    }
    if (Prompt().Question(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽを圧縮します。\r"
                                         "最適化(ｺﾝﾊﾟｸﾄ)が完了するまでﾌﾟﾛｸﾞﾗﾑを終了させないでください。"),
                          Prompter::Buttons::OkCancel, Prompter::Icon::Exclamation) != Prompter::Answer::Ok)
        return;
    LongOperation op(state_.LongOps(),
                     {Qt::WaitCursor, QStringLiteral("DB最適化(ｺﾝﾊﾟｸﾄ)中．．．"), false, false, true});
    if (!op.Started())
        return;
    CompactNoticeWindow* notice = Notice();
    // Covers the ways out by exception as well; the normal path hides the notice earlier, before
    // any message appears.
    Finally hideNotice([notice] { notice->hide(); });
    parts_.Window()->repaint();
    notice->show();
    notice->repaint();

    // The engine works on a worker thread while the (disabled) window keeps painting.
    const QString catalogPath = paths.catalogPath;
    const QString tempPath = paths.compactTempPath;
    // Both texts empty means success. Damage is kept apart from other failures because it leads to
    // the offer of a new catalog instead of a plain message.
    struct Outcome
    {
        QString failure;
        QString damage;
    };
    QFutureWatcher<Outcome> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<Outcome>::finished, &loop, &QEventLoop::quit);
    // Exceptions are turned into text on the worker, so the window's thread has just an Outcome to
    // look at. CatalogDamaged has its own handler ahead of the general ones, so it fills damage
    // and not failure.
    watcher.setFuture(QtConcurrent::run([catalogPath, tempPath]() -> Outcome {
        try {
            CatalogMaintenance::CompactCatalog(catalogPath, tempPath);
            return {};
        } catch (const CatalogMaintenance::CatalogDamaged& e) {
            return {{}, e.Description()};
        } catch (const TarnivoError& e) {
            return {e.Description(), {}};
        } catch (const std::exception& e) {
            return {QString::fromLocal8Bit(e.what()), {}};
        }
    }));
    // The finished signal is delivered through this thread's events, so a worker that ends between
    // this test and exec() still quits the loop.
    if (!watcher.isFinished())
        loop.exec();
    const Outcome outcome = watcher.result();

    notice->hide();
    op.SetStatus(QString());
    if (outcome.failure.isEmpty() && outcome.damage.isEmpty()) {
        Prompt().Message(QStringLiteral("完了しました ！"), Prompter::Icon::Exclamation);
        return;
    }
    // The window is usable again before the failure is told.
    op.Finish();
    if (!outcome.damage.isEmpty()) {
        // Keeps a background check from telling the same damage again. The offer is made directly
        // here, so a user who asks for compaction gets it even if the damage was told before.
        damageTold_ = true;
        OfferNewCatalog(
            QStringLiteral("サムネイル データベースが壊れているため、最適化(ｺﾝﾊﾟｸﾄ)を中止しました。"),
            outcome.damage);
        return;
    }
    Prompt().Message(label + outcome.failure);
}

void CatalogCommands::DBCount()
{
    try {
        const qint64 n = CatalogMaintenance::CountThumbnails(state_.Paths().catalogPath);
        Prompt().Message(QStringLiteral("登録ファイル数 = ") + QString::number(n),
                         Prompter::Icon::Information);
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("DBCount  ") + e.Description());
    }
}

void CatalogCommands::DBClear()
{
    if (Prompt().Question(QStringLiteral("DB をクリアしますか　？"), Prompter::Buttons::YesNo,
                          Prompter::Icon::Question) != Prompter::Answer::Yes)
        return;
    // A catalog that cannot be replaced stays as it was, and the user is told why.
    try {
        CatalogMaintenance::ClearCatalog(state_.Paths().catalogPath);
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("DBClear  ") + e.Description());
        return;
    }
    // Reached only after a successful clear, so a refusal or a failure leaves the shown thumbnails
    // alone.
    state_.ReplaceCatalog();
}

// Takes no LongOperation itself; ThumbDelete, for one, wraps the call in its own. An empty folder,
// as after LeaveFolder, returns before any pointer or text changes.
QStringList CatalogCommands::PurgeOrphanThumbnails(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    PanelBar* bar = parts_.StatusBar1();
    ProgressWindow* progress = Progress();
    parts_.Window()->setCursor(Qt::BusyCursor);
    parts_.Window()->repaint();
    // Puts the pointer and both panels back when the purge throws too, since the exception passes
    // on to the caller.
    Finally atEnd([&] {
        parts_.Window()->unsetCursor();
        bar->SetText(2, QString());
        bar->SetText(1, QString());
    });
    bar->SetText(2, QStringLiteral("独立サムネイル削除．．．  ") + folder);
    progress->SetPercent1(0);
    CatalogUpkeep::PurgeCallbacks callbacks;
    callbacks.removing = [bar, progress](const QString& path) {
        bar->SetText(1, path + QStringLiteral(" ---> 削除 "));
        progress->List1()->addItem(path);
    };
    callbacks.progress = [progress](double percent) { progress->SetPercent1(percent); };
    callbacks.yield = Yield;
    return CatalogUpkeep::PurgeOrphanThumbnails(state_.Paths().catalogPath, folder, callbacks);
}

void CatalogCommands::ThumbDelete()
{
    LongOperation op(state_.LongOps(), {Qt::BusyCursor, QString(), false, true});
    if (!op.Started())
        return;
    try {
        PurgeOrphanThumbnails(state_.CurrentFolder());
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("ThumbDelete  ") + e.Description());
    }
}

// The folder list is read before the long operation starts, so an unreadable or empty catalog ends
// the command without one.
void CatalogCommands::ThumbDeleteRenzoku()
{
    const QString catalogPath = state_.Paths().catalogPath;
    std::vector<CatalogRows::DirRow> folders;
    try {
        folders = CatalogUpkeep::CataloguedFolders(catalogPath);
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("ThumbDeleteRenzoku  ") + e.Description());
        return;
    }
    if (folders.empty())
        return;
    {
        // The braces end the operation before the listing is read again below.
        LongOperation op(state_.LongOps(), {Qt::BusyCursor, QString(), true, true});
        if (!op.Started())
            return;
        PurgeAllFolders(folders, op);
    }
    // The listing is read again; the cells stay, unless the folder changed
    // meanwhile and they would no longer match it.
    const QString current = state_.CurrentFolder();
    if (!current.isEmpty()) {
        // A folder that cannot be read now gives no message; the purge is already done by then.
        try {
            state_.ListFolder(current);
            if (state_.Listing().Count() != parts_.Grid()->ShownCellCount())
                parts_.ShowListingInGrid();
        } catch (const TarnivoError&) {
        }
    }
}

// The first bar follows the work inside one folder and starts at 0 for each; the second follows
// the whole run. The callbacks hold op by reference, which is sound because the caller's op lives
// until this returns.
void CatalogCommands::PurgeAllFolders(const std::vector<CatalogRows::DirRow>& folders,
                                      const LongOperation& op)
{
    PanelBar* bar = parts_.StatusBar1();
    Finally atEnd([bar] {
        bar->SetText(2, QString());
        bar->SetText(1, QString());
    });
    parts_.Window()->repaint();
    ProgressWindow* progress = Progress();
    progress->PlaceOnScreen(2);
    progress->show();
    progress->SetHeightTwips(ProgressWindow::kHeightAllFolders);
    progress->List1()->clear();
    progress->Label3()->setText(QStringLiteral("削除ｻﾑﾈｲﾙﾌｧｲﾙ　："));
    progress->Command2()->show();
    progress->SetPercent2(0);
    progress->repaint();

    CatalogUpkeep::AllFoldersCallbacks callbacks;
    // This is how a stop reaches the purge loop: Yield lets the click in, and the next KeepGoing
    // tells of it.
    callbacks.work.keepGoing = [&op] { return op.KeepGoing(); };
    callbacks.work.status = [bar, progress](const QString& folder) {
        progress->Label1()->setText(folder);
        progress->SetPercent1(0);
        bar->SetText(2, QStringLiteral("独立サムネイル削除．．．  ") + folder);
    };
    callbacks.purge.removing = [bar, progress](const QString& path) {
        bar->SetText(1, path + QStringLiteral(" ---> 削除 "));
        progress->List1()->addItem(path);
    };
    callbacks.purge.progress = [progress](double percent) { progress->SetPercent1(percent); };
    callbacks.purge.yield = Yield;
    callbacks.work.progress = [bar, progress](qint64 done, qint64 total) {
        // Converted to double before dividing: 3 of 12 gives 25.0, where whole numbers would give
        // 0 until the end.
        progress->SetPercent2(double(done) / double(total) * 100.0);
        bar->SetText(1, QString());
    };
    CatalogUpkeep::PurgeAllFolders(state_.Paths().catalogPath, folders, callbacks);
}

// Works on the grid's cells and makes no catalog call of its own.
void CatalogCommands::ThumbSakujyo()
{
    PanelBar* bar = parts_.StatusBar1();
    ThumbnailGrid* grid = parts_.Grid();
    parts_.Window()->setCursor(Qt::BusyCursor);
    bar->SetText(2, QStringLiteral("サムネイル削除．．．"));
    // Listing and grid can differ in length, so the shorter one bounds the loop: 12 entries and 10
    // cells give cells 0 to 9.
    const int n = qMin(state_.Listing().Count(), grid->ShownCellCount());
    for (int i = 0; i < n; ++i) {
        if (!grid->Cells().IsSelected(i))
            continue;
        grid->Cells().ClearPicture(i);
        grid->Cells().SetStale(i, false);
        // Deselected last, once the cell is dealt with; the selection is what picks the cells
        // above.
        grid->Cells().Select(i, false);
    }
    parts_.Window()->unsetCursor();
    bar->SetText(2, QString());
}

void CatalogCommands::RenzokuHyouji()
{
    continuous_->Run();
}

// Failures pass through to the file move that called, after the pointer is put back.
bool CatalogCommands::RelinkThumbnail(const QString& fileName, const QString& destinationFolder,
                                      const QString& sourceFolder)
{
    parts_.Window()->setCursor(Qt::WaitCursor);
    parts_.Window()->repaint();
    Finally atEnd([this] { parts_.Window()->unsetCursor(); });
    return CatalogUpkeep::RelinkThumbnail(state_.Paths().catalogPath, fileName, destinationFolder,
                                          sourceFolder);
}

CatalogMaintenance::FolderButtonResult CatalogCommands::ApplyDatabaseFolder(const QString& boxText,
                                                                            const QString& textAtFocus)
{
    auto result = CatalogMaintenance::ApplyDatabaseFolder(boxText, textAtFocus, parts_.Tree()->Volumes(),
                                                          state_.Paths().catalogPath, figuresOf);
    // The box is where the option lives; its text is what the exit saves.
    state_.Options().dbPath = result.boxText;
    // Pressing the button without changing the path sends no signal, so the thumbnails already
    // shown stay.
    if (result.pathChanged)
        state_.ReplaceCatalog();
    return result;
}

// No catalogReplaced here: this folder serves the compaction's temporary file, and the catalog in
// use stays the same.
CatalogMaintenance::FolderButtonResult CatalogCommands::ApplyCompactFolder(const QString& boxText)
{
    auto result = CatalogMaintenance::ApplyCompactFolder(boxText, parts_.Tree()->Volumes(),
                                                         state_.Paths().compactTempPath, figuresOf);
    state_.Options().dbTempPath = result.boxText;
    return result;
}
