/*
 * Ties the main window's find button to one search dialog, created on the first press and merely
 * shown and raised on later ones. An event filter on the window closes the dialog along with it.
 * The scale and start folder are copied into the dialog's FindContext at creation, while the
 * catalog path and the volume roots are functions, so each call reads their current values.
 */
#include "search/SearchCommands.h"

#include "app/FileSelect.h"
#include "platform/Volumes.h"
#include "search/FindForm.h"

#include <QAction>
#include <QEvent>

SearchCommands::SearchCommands(FileSelect& window) : QObject(&window), window_(window)
{
    setObjectName(QStringLiteral("SearchCommands"));
    // The dialog goes with the main window: closing the window by its close
    // box must not leave the program running for a search dialog.
    window_.installEventFilter(this);
    if (QAction* button = window_.Menus().Button(QStringLiteral("btnFind"))) {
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
    if (watched == &window_ && event->type() == QEvent::Close && form_)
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
        context.tpx = window_.Tpx();
        context.tpy = window_.Tpy();
        context.appFolder = window_.Paths().appFolder;
        context.catalogPath = [this] { return window_.Paths().catalogPath; };
        context.roots = [] {
            QStringList roots;
            for (const Volume& v : ListVolumes())
                roots.append(v.mountPath);
            return roots;
        };
        context.mainWindow = &window_;
        form_ = new FindForm(std::move(context), &window_);
    }
    form_->show();
    form_->raise();
    form_->activateWindow();
}
