#include "search/SearchCommands.h"

#include "app/BrowserState.h"
#include "app/LongOperation.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "platform/Volumes.h"
#include "search/FindForm.h"

#include <QAction>
#include <QEvent>

SearchCommands::SearchCommands(BrowserState& state, MainWindowParts& parts)
    : QObject(parts.Window()), state_(state), parts_(parts)
{
    setObjectName(QStringLiteral("SearchCommands"));
    // The dialog goes with the main window: closing the window by its close
    // box must not leave the program running for a search dialog.
    parts_.Window()->installEventFilter(this);
    if (QAction* button = parts_.Menus().Button(QStringLiteral("btnFind"))) {
        button->setEnabled(true);
        connect(button, &QAction::triggered, this, &SearchCommands::ShowFindForm);
    }
}

SearchCommands::~SearchCommands()
{
    // The window is the dialog's parent and may have destroyed it already; the QPointer is then
    // null and delete does nothing.
    delete form_;
}

bool SearchCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parts_.Window() && event->type() == QEvent::Close && form_)
        form_->close();
    return QObject::eventFilter(watched, event);
}

FindForm* SearchCommands::Form() const
{
    return form_;
}

void SearchCommands::ShowFindForm()
{
    if (!form_) {
        FindContext context;
        context.tpx = parts_.Tpx();
        context.tpy = parts_.Tpy();
        context.appFolder = state_.Paths().appFolder;
        context.catalogPath = [this] { return state_.Paths().catalogPath; };
        context.roots = [] {
            QStringList roots;
            for (const Volume& v : ListVolumes())
                roots.append(v.mountPath);
            return roots;
        };
        context.mainWindow = parts_.Window();
        context.longOps = &state_.LongOps();
        // A top-level window of its own: it stays usable while the main
        // window is disabled (the settings dialog, a chooser), so a running
        // disk search can always be stopped.
        form_ = new FindForm(std::move(context));
    }
    form_->show();
    form_->raise();
    form_->activateWindow();
}
