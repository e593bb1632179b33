/*
 * Puts a picture on the desktop, either one the user picks or one after another on Timer1. The
 * constructor ties menu actions and timer to the methods; a manual choice goes through SetFromGrid
 * into SetFromPicture, a timed one from MenuCommand through StartFromSettings and
 * StartWallpaperChange to Tick. Both ways end in the WallpaperSetter, where the bitmap has to be
 * saved before the style is set. The registered list must be filled before the start, which hands
 * its pictures to the playback.
 */
#include "show/WallpaperCommands.h"

#include "app/BrowserState.h"
#include "app/LongOperation.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/RegisteredList.h"
#include "browse/ThumbnailGrid.h"
#include "codecs/FileKind.h"
#include "platform/Error.h"
#include "platform/Prompter.h"
#include "show/RegisteredCommands.h"
#include "show/WallpaperSetter.h"
#include "viewer/PictureLoad.h"

#include <QAction>
#include <QTimer>

namespace {

QString StyleOf(const Settings& s)
{
    return s.wallDispStyle == 0 ? QStringLiteral("0") : QStringLiteral("1");
}

} // namespace

WallpaperCommands::WallpaperCommands(BrowserState& state, MainWindowParts& parts,
                                     RegisteredCommands& registered, WallpaperSetter& wallpaper)
    : QObject(parts.Window()), state_(state), parts_(parts), registered_(registered), wallpaper_(wallpaper)
{
    setObjectName(QStringLiteral("WallpaperCommands"));
    const MainMenus& menus = parts_.Menus();
    // An item is looked up under Menu2 first and by its bare name after that; only the first hit
    // is wired, and a name found in neither place is passed over silently.
    const auto wire = [&](const QString& name, std::function<void()> command) {
        QAction* a = menus.Action(QStringLiteral("Menu2.") + name);
        if (!a)
            a = menus.Action(name);
        if (!a)
            return;
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [command] { command(); });
    };
    wire(QStringLiteral("SetWallpaperTile"), [this] { SetFromGrid(QStringLiteral("1")); });
    wire(QStringLiteral("SetWallpaperCenter"), [this] { SetFromGrid(QStringLiteral("0")); });
    for (int item = 0; item < 2; ++item)
        wire(QStringLiteral("KabegamiChange(%1)").arg(item), [this, item] { MenuCommand(item); });
    connect(Timer(), &QTimer::timeout, this, &WallpaperCommands::Tick);
}

QTimer* WallpaperCommands::Timer() const
{
    return parts_.Timer1();
}

void WallpaperCommands::SetFromGrid(const QString& style)
{
    ThumbnailGrid* grid = parts_.Grid();
    // The selection only decides whether anything happens; the picture comes from Label25, which
    // counts from 1: 5 means listing entry 4, and 0 gives -1 and is refused below.
    if (grid->Cells().SelectedIndices().isEmpty())
        return;
    const FolderListing& listing = state_.Listing();
    const int i = grid->Label25() - 1;
    if (i < 0 || i >= listing.Count() || PictureKindOf(listing[i].fileName) != 1)
        return;
    QImage picture;
    try {
        picture = LoadPictureScaled(listing.FullPath(i), 1);
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("壁紙設定  ") + e.Description());
        return;
    }
    SetFromPicture(picture, style);
}

void WallpaperCommands::SetFromPicture(const QImage& picture, const QString& style)
{
    // A failed save returns before SetWallpaper, so no style is recorded for a bitmap that was not
    // written.
    try {
        wallpaper_.SaveBitmap(picture);
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("壁紙設定  ") + e.Description());
        return;
    }
    wallpaper_.SetWallpaper(style);
}

void WallpaperCommands::MenuCommand(int item)
{
    if (item == 0) {
        // When the folder gives no list the command ends here, and a change already going on keeps
        // its timer.
        if (!registered_.FillFromCurrentFolder())
            return;
    } else {
        registered_.LoadRegisteredList();
    }
    state_.LongOps().SetStopButtonRunning(true);
    StartFromSettings();
}

void WallpaperCommands::StartFromSettings()
{
    const Settings& s = state_.Options();
    // Without two numbers the playback keeps the interval it had.
    if (const std::optional<double> interval = Playback::IntervalOf(s.wallMin, s.wallSec))
        playback_.SetInterval(*interval);
    StartWallpaperChange();
}

void WallpaperCommands::StartWallpaperChange()
{
    // Entries that are no pictures are passed over, as the slideshow passes them.
    const QStringList entries = Playback::PicturesOf(state_.Registered()->Entries());
    if (entries.isEmpty()) {
        state_.LongOps().SetStopButtonRunning(false);
        Timer()->stop();
        return;
    }
    playback_.Start(entries);
    // Repeated here because the start-up comes in without MenuCommand.
    state_.LongOps().SetStopButtonRunning(true);
    Timer()->start();
}

void WallpaperCommands::Tick()
{
    const int index = playback_.Tick(state_.Options().hyoujiJyun == 0, random);
    // A negative index means no picture is due on this tick.
    if (index < 0)
        return;
    try {
        wallpaper_.SaveBitmap(LoadPictureScaled(playback_.PathAt(index), 1));
    } catch (const TarnivoError& e) {
        // A notice, which does not wait: the change goes on at the next
        // interval, a later failure takes this one's box, and while the
        // slideshow is up the box stands above it.
        Prompt().Notice(QStringLiteral("壁紙表示  ") + e.Description());
        return;
    }
    // The style is read at every change: a new one applies from the next.
    wallpaper_.SetWallpaper(StyleOf(state_.Options()));
}
