#include "show/ShowCommands.h"

#include "app/FileSelect.h"
#include "platform/SettingsStore.h"
#include "show/RegisteredCommands.h"
#include "show/Slideshow.h"
#include "show/WallpaperCommands.h"
#include "show/WallpaperSetter.h"

ShowCommands::ShowCommands(FileSelect& window, std::shared_ptr<CommandRunner> runner,
                           std::optional<Desktop> desktop)
    : QObject(&window), window_(window)
{
    setObjectName(QStringLiteral("ShowCommands"));
    setter_ = std::make_unique<WallpaperSetter>(
        // The program's folder is only known once the start-up has set it.
        [&window] { return window.Paths().appFolder; }, IniSettingsStore::DefaultFilePath(),
        desktop.value_or(RunningDesktop()), std::move(runner));
    registered_ = new RegisteredCommands(window);
    slideshow_ = new Slideshow(window, *registered_, *setter_);
    wallpapers_ = new WallpaperCommands(window, *registered_, *setter_);
}

ShowCommands::~ShowCommands()
{
    // They lean on the setter, which goes with this object.
    delete wallpapers_;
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
    window_.ShowRegisteredPanel();
}
