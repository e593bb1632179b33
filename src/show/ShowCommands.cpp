/*
 * Builds the wallpaper setter and the three command objects that share it, the slideshow and the
 * wallpaper change both taking the registered commands and the setter by reference. That sharing
 * fixes the order in which they are made and destroyed. StartFunction sends the start-up choice to
 * one of them, and AttachViewer ties the viewer's menu and signals to the same objects.
 */
#include "show/ShowCommands.h"

#include "app/BrowserState.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/RegisteredPanel.h"
#include "platform/Error.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "show/RegisteredCommands.h"
#include "show/Slideshow.h"
#include "show/WallpaperCommands.h"
#include "show/WallpaperSetter.h"
#include "viewer/PictureForm.h"
#include "viewer/ViewerCommands.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <functional>

ShowCommands::ShowCommands(BrowserState& state, MainWindowParts& parts, std::shared_ptr<CommandRunner> runner,
                           std::optional<Desktop> desktop)
    : QObject(parts.Window()), state_(state), parts_(parts)
{
    setObjectName(QStringLiteral("ShowCommands"));
    // Made first, because the slideshow and wallpaper commands are handed a reference to it.
    setter_ = std::make_unique<WallpaperSetter>(
        // The program's folder is only known once the start-up has set it.
        [&state] { return state.Paths().appFolder; }, IniSettingsStore::DefaultFilePath(),
        desktop.value_or(RunningDesktop()), std::move(runner));
    registered_ = new RegisteredCommands(state, parts);
    slideshow_ = new Slideshow(state, parts, *registered_, *setter_);
    wallpapers_ = new WallpaperCommands(state, parts, *registered_, *setter_);
}

ShowCommands::~ShowCommands()
{
    // They lean on the setter, which goes with this object.
    delete wallpapers_;
    // The slideshow holds a reference to the registered commands, so it goes before them.
    delete slideshow_;
    delete registered_;
}

void ShowCommands::StartFunction(int startFunc)
{
    if (startFunc == 1)
        wallpapers_->StartFromSettings();
    else if (startFunc == 2)
        slideshow_->StartFromSettings();
    else
        return;
    // Reached only for 1 and 2; other values have returned and leave the grid in place.
    parts_.ShowRegisteredPanel();
}

void ShowCommands::AttachViewer(ViewerCommands& viewer)
{
    PictureForm* form = viewer.Form();
    const auto wire = [&](const QString& item, std::function<void()> command) {
        // A menu without this item is passed over, and the remaining items are still wired.
        QAction* a = form->MenuAction(item);
        if (!a)
            return;
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [command] { command(); });
    };
    // The picture as the viewer shows it, not as the file holds it.
    const auto setFromViewer = [this, &viewer](const QString& style) {
        QImage picture;
        try {
            picture = viewer.DisplayedPicture().picture;
        } catch (const TarnivoError& e) {
            // A closed viewer's file went away or changed past reading.
            Prompt().Message(QStringLiteral("壁紙設定  ") + e.Description());
            return;
        }
        // Outside the try block, so only a failure to get the picture is reported by the message
        // above.
        wallpapers_->SetFromPicture(picture, style);
    };
    wire(QStringLiteral("SetWallPaperCenter"), [setFromViewer] { setFromViewer(QStringLiteral("0")); });
    wire(QStringLiteral("SetWallPaperTile"), [setFromViewer] { setFromViewer(QStringLiteral("1")); });
    wire(QStringLiteral("Touroku"), [this, &viewer] { registered_->TourokuPath(viewer.ShownPath()); });

    RegisteredPanel* panel = parts_.Panel3();
    // The connection below lives as long as this object, so the guard turns a double-click after
    // the viewer's destruction into nothing.
    QPointer<ViewerCommands> guarded(&viewer);
    connect(panel->List1(), &QAbstractItemView::doubleClicked, this, [guarded](const QModelIndex& index) {
        // The box is filled in the list's own order, so the row is also the entry's index.
        if (guarded && index.isValid())
            guarded->ShowRegistered(index.row());
    });
    // With the label as context, the connection ends when either the viewer or the label is
    // destroyed.
    connect(&viewer, &ViewerCommands::registeredPositionChanged, panel->Label22(),
            [label = panel->Label22()](int position) { label->setText(QString::number(position)); });
}
