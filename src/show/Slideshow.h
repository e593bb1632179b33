#pragma once

#include "show/Playback.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointer>

class BrowserState;
class MainWindowParts;
class QTimer;
class RegisteredCommands;
class Slide;
class WallpaperSetter;

// The slideshow: the menu items Slideshow(0) and Slideshow(1), the window
// Slide with its control bar and settings panel, and the ticks of Timer2.
// It keeps its own playback state. In file-name order the next picture is
// decoded on a worker thread before its tick.
class Slideshow : public QObject
{
    Q_OBJECT
public:
    Slideshow(BrowserState& state, MainWindowParts& parts, RegisteredCommands& registered,
              WallpaperSetter& wallpaper);
    ~Slideshow() override;

    // Slideshow(item): 0 the current folder, 1 the registered files.
    void MenuCommand(int item);
    // Takes the interval from the settings (when both fields are numbers) and
    // starts from the first picture; also the start-up's start function.
    void StartFromSettings();
    // Opens the window on a snapshot of the registered list and starts the
    // timer; nothing when the list is empty.
    void StartSlideshow();
    // One tick of Timer2.
    void Tick();
    void ShowSlide(const QString& path);

    // The control bar and the settings panel.
    void End();
    void PauseOrResume();
    void Next();
    void Previous();
    void SetAsWallpaper();
    void SpinInterval(bool up);
    void SpinDisplaySize(bool up);

    Playback& State() { return playback_; }
    Slide* Window() const;
    QTimer* Timer() const;
    bool Running() const;

    // Where the random order takes its numbers (tests fix them).
    Playback::Random random = ShowRandomNumber;

private:
    struct Prepared
    {
        QImage image;
        QString error;
    };
    struct PreparedKey
    {
        QString path;
        qint64 size = -1;
        qint64 modified = 0;
        double factor = 1;
        bool operator==(const PreparedKey&) const = default;
    };
    static PreparedKey KeyOf(const QString& path, double factor);
    double Factor() const;
    void PrepareNext();
    void ShowFailure(const QString& description);
    // Hides the window, its notice with it, and gives back the messages'
    // place above it.
    void Close();
    Slide* EnsureWindow();

    BrowserState& state_;
    MainWindowParts& parts_;
    RegisteredCommands& registered_;
    WallpaperSetter& wallpaper_;
    Playback playback_;
    QPointer<Slide> slide_;
    PreparedKey preparedKey_;
    QFuture<Prepared> prepared_;
};
