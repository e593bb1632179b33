/*
 * Lends the main window's shared controls to one operation at a time and takes them back.
 * Constructing a LongOperation calls Begin, which claims the guard and greys the blocked commands;
 * the constructor then applies what its Shape asks for. The work polls KeepGoing between items,
 * and Finish, called directly or by the destructor, undoes the Shape's settings before End frees
 * the guard. The guard, RunFlag and a pending quit live in LongOperations, so a stop request
 * reaches the work only at its next poll.
 */
#include "app/LongOperation.h"

#include "app/MainMenus.h"
#include "app/PanelBar.h"
#include "app/ProgressWindow.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

LongOperations::LongOperations(QWidget* window, const MainMenus& menus, PanelBar* statusBar1,
                               QWidget* dropTarget, double twipsPerPixelX, double twipsPerPixelY)
    : window_(window), menus_(menus), statusBar1_(statusBar1), dropTarget_(dropTarget), tpx_(twipsPerPixelX),
      tpy_(twipsPerPixelY)
{
}

LongOperations::~LongOperations() = default;

const QStringList& LongOperations::BlockedCommands()
{
    static const QStringList names = {
        QStringLiteral("DBCompress"),         QStringLiteral("DBClear"),
        QStringLiteral("ThumbSakusei"),       QStringLiteral("ThumbSakuseiRenzoku"),
        QStringLiteral("ThumbDelete"),        QStringLiteral("ThumbDeleteRenzoku"),
        QStringLiteral("SortJikkou(0)"),      QStringLiteral("SortJikkou(1)"),
        QStringLiteral("SortJikkou(2)"),      QStringLiteral("SortJyun(0)"),
        QStringLiteral("SortJyun(1)"),        QStringLiteral("RenzokuHyouji"),
        QStringLiteral("ThumbSakuseiKobetu"), QStringLiteral("ThumbSakujyo"),
        QStringLiteral("FileSakujyo"),        QStringLiteral("FileMoveTo"),
        QStringLiteral("FileCopyTo"),         QStringLiteral("FileNameHenkou"),
        QStringLiteral("FolderSakusei"),      QStringLiteral("FolderSakujyo"),
        QStringLiteral("FolderIdou"),         QStringLiteral("FolderCopyTo"),
        QStringLiteral("FolderNameHenkou"),   QStringLiteral("Slideshow(0)"),
        QStringLiteral("KabegamiChange(0)"),  QStringLiteral("SortJikkou(3)")};
    return names;
}

const QStringList& LongOperations::BlockedButtons()
{
    static const QStringList keys = {QStringLiteral("btnSortFilename"), QStringLiteral("btnSortFilesize"),
                                     QStringLiteral("btnSortFiledate"), QStringLiteral("btnSortUp"),
                                     QStringLiteral("btnSortDown")};
    return keys;
}

// The button's checked state is itself the record; no separate field mirrors it.
bool LongOperations::StopButtonRunning() const
{
    return menus_.Button(QStringLiteral("btnStopProgress"))->isChecked();
}

void LongOperations::SetStopButtonRunning(bool running)
{
    menus_.Button(QStringLiteral("btnStopProgress"))->setChecked(running);
}

ProgressWindow* LongOperations::Progress()
{
    // The pointer is a QPointer and the window is a child of window_, so if it is destroyed the
    // pointer turns null and the next call builds a new one.
    if (!progress_) {
        progress_ = new ProgressWindow(tpx_, tpy_, window_);
        progress_->onStop = [this] { runFlag_ = false; };
    }
    return progress_;
}

void LongOperations::QuitWhenIdle(const std::function<void()>& quit)
{
    if (!running_) {
        quit();
        return;
    }
    // A later call replaces the stored function, so only the last one runs. Clearing RunFlag alone
    // would miss work that never raised it; KeepGoing therefore tests QuitPending as well.
    quit_ = quit;
    runFlag_ = false;
}

bool LongOperations::Begin()
{
    if (running_)
        return false;
    running_ = true;
    // Every state is read before any is changed: a button that follows its
    // command would otherwise be read after the command greyed it.
    blocked_.clear();
    // A name without an action is skipped silently, so a misspelt entry in the list leaves its
    // command enabled.
    for (const QString& name : BlockedCommands())
        if (QAction* a = menus_.Action(name))
            blocked_.append({a, a->isEnabled()});
    for (const QString& key : BlockedButtons())
        if (QAction* a = menus_.Button(key))
            blocked_.append({a, a->isEnabled()});
    for (const auto& [action, enabled] : blocked_)
        action->setEnabled(false);
    if (dropTarget_)
        dropTarget_->setAcceptDrops(false);
    emit started();
    return true;
}

void LongOperations::End()
{
    if (!running_)
        return;
    // Restores the recorded state instead of enabling everything: a command already grey before
    // Begin stays grey. A change made to one of these actions meanwhile is overwritten.
    for (const auto& [action, enabled] : blocked_)
        action->setEnabled(enabled);
    blocked_.clear();
    if (dropTarget_)
        dropTarget_->setAcceptDrops(true);
    // Cleared before finished() is emitted, so that slots which test Running() see the window as
    // idle and can resume postponed work.
    running_ = false;
    givesWay_ = false;
    emit finished();
    if (quit_) {
        // Taken out of the member before the call, so quit() runs with no quit pending. The
        // explicit null is needed because a moved-from std::function has an unspecified state.
        const auto quit = std::move(quit_);
        quit_ = nullptr;
        quit();
    }
}

LongOperation::LongOperation(LongOperations& operations, const Shape& shape) : ops_(operations), shape_(shape)
{
    // When this fails, Finish returns early too, so a refused scope can't release what the running
    // operation holds.
    started_ = ops_.Begin();
    if (!started_)
        return;
    ops_.givesWay_ = shape_.givesWayToFolders;
    QWidget* w = ops_.window_;
    if (shape_.cursor)
        w->setCursor(*shape_.cursor);
    if (shape_.disableWindow)
        w->setEnabled(false);
    if (shape_.stopButton)
        ops_.SetStopButtonRunning(true);
    // Null and empty differ here: a default Shape leaves the panel alone, while an empty non-null
    // string blanks it.
    if (!shape_.status.isNull())
        SetStatus(shape_.status);
    if (shape_.runFlag)
        ops_.SetRunFlag(true);
}

LongOperation::~LongOperation()
{
    Finish();
}

void LongOperation::Finish()
{
    if (!started_ || finished_)
        return;
    // Set before anything is released, so a second call, even from a slot of finished(), does
    // nothing.
    finished_ = true;
    if (shape_.runFlag)
        ops_.SetRunFlag(false);
    if (shape_.stopButton)
        ops_.SetStopButtonRunning(false);
    if (!shape_.status.isNull())
        ops_.statusBar1_->SetText(2, QString());
    if (progressShown_ && ops_.progress_ && ops_.progress_->Command2()->isHidden())
        ops_.progress_->hide();
    if (shape_.disableWindow)
        ops_.window_->setEnabled(true);
    if (shape_.cursor)
        ops_.window_->unsetCursor();
    // Comes last because it emits finished() and may run the pending quit; both must find the
    // pointer, window and status already restored.
    ops_.End();
}

bool LongOperation::KeepGoing() const
{
    if (!started_ || finished_ || stopped_ || ops_.QuitPending())
        return false;
    // Work without runFlag must ignore RunFlag, which is normally false then and would end it at
    // once.
    return !shape_.runFlag || ops_.RunFlag();
}

void LongOperation::SetStatus(const QString& text) const
{
    ops_.statusBar1_->SetText(2, text);
}

WorkHooks LongOperation::Hooks() const
{
    WorkHooks hooks;
    // The hooks capture this, so they must not be called after the operation object is gone.
    hooks.keepGoing = [this] { return KeepGoing(); };
    hooks.status = [this](const QString& text) { SetStatus(text); };
    hooks.progress = [this](qint64 done, qint64 total) {
        // Done 3 of 8 gives 37.5; a total of 0 counts as complete, which avoids dividing by zero.
        if (progressShown_ && ops_.progress_)
            ops_.progress_->SetPercent1(total > 0 ? 100.0 * double(done) / double(total) : 100.0);
    };
    return hooks;
}

ProgressWindow* LongOperation::ShowProgress(int verticalDivisor, int heightTwips)
{
    ProgressWindow* p = ops_.Progress();
    p->PlaceOnScreen(verticalDivisor);
    p->show();
    p->raise();
    p->SetHeightTwips(heightTwips);
    // The window is shared, so the previous operation's list and visible button must be cleared;
    // Finish reads that button's hidden state to decide whether to hide the window.
    p->List1()->clear();
    p->Command2()->hide();
    p->update();
    progressShown_ = true;
    return p;
}
