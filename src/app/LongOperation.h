#pragma once

#include "platform/WorkHooks.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class PanelBar;
class ProgressWindow;
class QAction;
class QWidget;
struct MainMenus;

// What the main window lends to its long operations (thumbnail runs, purges,
// walks, compaction, and every later one): the guard that lets one run at a
// time, the commands that wait meanwhile, RunFlag with the stop button, and
// the one progress window MsgForm3. A LongOperation scope takes them and gives
// them back.
class LongOperations : public QObject
{
    Q_OBJECT
public:
    LongOperations(QWidget* window, const MainMenus& menus, PanelBar* statusBar1, QWidget* dropTarget,
                   double twipsPerPixelX, double twipsPerPixelY);
    ~LongOperations() override;

    bool Running() const { return running_; }
    // The operation running gives way to a folder the user opens: it stops,
    // and the folder opens when it has ended.
    bool GivesWayToFolders() const { return running_ && givesWay_; }

    // RunFlag: True while a long operation may go on.
    bool RunFlag() const { return runFlag_; }
    void SetRunFlag(bool value) { runFlag_ = value; }
    bool StopButtonRunning() const;
    void SetStopButtonRunning(bool running);

    // The program is to end: the operation in work stops after its item, and
    // quit runs when it has given everything back (at once when none runs).
    void QuitWhenIdle(const std::function<void()>& quit);
    bool QuitPending() const { return bool(quit_); }

    // MsgForm3, made on first use and shared by every operation.
    ProgressWindow* Progress();

    // The commands that would change the listing, the grid or the catalog,
    // or start another long operation.
    static const QStringList& BlockedCommands();
    // Toolbar buttons with a command of their own; the other buttons follow
    // the menu command they run.
    static const QStringList& BlockedButtons();

signals:
    // A long operation has taken the guard: what would start another waits.
    void started();
    // A long operation has ended and everything is back.
    void finished();

private:
    friend class LongOperation;
    bool Begin();
    void End();

    QWidget* window_;
    const MainMenus& menus_;
    PanelBar* statusBar1_;
    QWidget* dropTarget_;
    double tpx_;
    double tpy_;
    QPointer<ProgressWindow> progress_;
    std::function<void()> quit_;
    bool running_ = false;
    bool givesWay_ = false;
    bool runFlag_ = false;
    QList<QPair<QAction*, bool>> blocked_;
};

// One long operation, from its start to its end. Everything it takes — the
// guard, the blocked commands, RunFlag, the stop button, the pointer, the
// status text, the progress window, a disabled window — is given back when the
// scope ends, whether the work ended, was stopped, failed or threw.
class LongOperation
{
public:
    struct Shape
    {
        // The main window's pointer meanwhile; none leaves it as it is (a
        // dialog's work that shows its pointer on the dialog).
        std::optional<Qt::CursorShape> cursor = Qt::BusyCursor;
        QString status;          // lower status bar, panel 2
        bool stopButton = false; // the stop button shows "running"
        // RunFlag is raised for the work, and the toolbar's stop button and
        // the progress window's 中断 stop it. Without it the work has a stop
        // button of its own (Stop) that no other stop button reaches.
        bool runFlag = false;
        bool disableWindow = false;
        // Work begun on its own (thumbnails made on opening a folder): a
        // folder opened meanwhile stops it instead of waiting for it.
        bool givesWayToFolders = false;
    };

    LongOperation(LongOperations& operations, const Shape& shape);
    ~LongOperation();
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

    // Gives everything back now (the scope's end then does nothing more).
    void Finish();

    // False when another operation was running: nothing was taken.
    bool Started() const { return started_; }
    // Not stopped and the program not ending: RunFlag still raised for work
    // that raised it, Stop not called for work that did not.
    bool KeepGoing() const;
    // The work's own stop button (a dialog's "終了"): this operation alone
    // is to stop after its item.
    void Stop() { stopped_ = true; }
    void SetStatus(const QString& text) const;
    // The work's hooks: keepGoing is KeepGoing, status goes to the status
    // bar, progress to the progress window's bar once ShowProgress showed it.
    WorkHooks Hooks() const;

    // Shows MsgForm3 placed at (screen − height) / divisor, at the given
    // height with an empty list and without "閉じる". Hidden again at the end
    // unless it then offers "閉じる" (a list for the user to read).
    ProgressWindow* ShowProgress(int verticalDivisor, int heightTwips);

private:
    LongOperations& ops_;
    Shape shape_;
    bool started_ = false;
    bool finished_ = false;
    bool stopped_ = false;
    bool progressShown_ = false;
};
