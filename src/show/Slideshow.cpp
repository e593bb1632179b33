/*
 * Runs the slideshow: the timer asks the playback which entry is due, and ShowSlide loads that
 * entry and puts it in the window. In file-name order the following picture is decoded on a worker
 * thread ahead of time and used only if path, size factor and file still match. The window is made
 * once and hidden between shows, so its connections are made once too. The settings hold the
 * interval and display size, and the spin buttons and size field write to them directly.
 */
#include "show/Slideshow.h"

#include "app/BrowserState.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/RegisteredList.h"
#include "platform/ColorNumber.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/Prompter.h"
#include "show/RegisteredCommands.h"
#include "show/Slide.h"
#include "show/WallpaperSetter.h"
#include "viewer/PictureLoad.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>

Slideshow::Slideshow(BrowserState& state, MainWindowParts& parts, RegisteredCommands& registered,
                     WallpaperSetter& wallpaper)
    : QObject(parts.Window()), state_(state), parts_(parts), registered_(registered), wallpaper_(wallpaper)
{
    setObjectName(QStringLiteral("Slideshow"));
    for (int item = 0; item < 2; ++item) {
        if (QAction* a = parts_.Menus().Action(QStringLiteral("Slideshow(%1)").arg(item))) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, [this, item] { MenuCommand(item); });
        }
    }
    // The timer belongs to the window's parts and is shared by every show, so it is connected here
    // once and only started and stopped later.
    connect(Timer(), &QTimer::timeout, this, &Slideshow::Tick);
}

Slideshow::~Slideshow()
{
    // Lets a picture still being decoded finish, so no worker outlasts this object.
    prepared_.waitForFinished();
    // The message owner is released before the window it points to is deleted.
    if (slide_)
        Prompt().ReleaseOwner(slide_);
    delete slide_.data();
}

Slide* Slideshow::Window() const
{
    return slide_;
}

QTimer* Slideshow::Timer() const
{
    return parts_.Timer2();
}

bool Slideshow::Running() const
{
    return slide_ && slide_->isVisible();
}

void Slideshow::MenuCommand(int item)
{
    if (item == 0) {
        // An empty folder changes nothing, so a show already running goes on.
        if (!registered_.FillFromCurrentFolder())
            return;
    } else {
        registered_.LoadRegisteredList();
    }
    StartFromSettings();
}

void Slideshow::StartFromSettings()
{
    const Settings& s = state_.Options();
    // Settings that give no interval leave the playback's earlier one in force.
    if (const std::optional<double> interval = Playback::IntervalOf(s.slideMin, s.slideSec))
        playback_.SetInterval(*interval);
    StartSlideshow();
}

Slide* Slideshow::EnsureWindow()
{
    // Returning early keeps the signals from being connected twice, which would make one click
    // step two pictures.
    if (slide_)
        return slide_;
    slide_ = new Slide(parts_.Tpx(), parts_.Tpy());
    Slide* w = slide_;
    connect(w->EndButton(), &QPushButton::clicked, this, &Slideshow::End);
    // The window manager's close ends the show as "終了" does.
    connect(w, &Slide::closing, this, &Slideshow::End);
    connect(w->PauseButton(), &QPushButton::clicked, this, &Slideshow::PauseOrResume);
    connect(w->NextButton(), &QPushButton::clicked, this, &Slideshow::Next);
    connect(w->PreviousButton(), &QPushButton::clicked, this, &Slideshow::Previous);
    connect(w->WallpaperButton(), &QPushButton::clicked, this, &Slideshow::SetAsWallpaper);
    connect(w->SpinButton2(), &SpinButton::spinUp, this, [this] { SpinInterval(true); });
    connect(w->SpinButton2(), &SpinButton::spinDown, this, [this] { SpinInterval(false); });
    connect(w->SpinButton3(), &SpinButton::spinUp, this, [this] { SpinDisplaySize(true); });
    connect(w->SpinButton3(), &SpinButton::spinDown, this, [this] { SpinDisplaySize(false); });
    // Only a size the field takes (1 to 500) reaches the settings.
    connect(w->Text1(), &QLineEdit::textEdited, this, [this, w](const QString& text) {
        if (w->Text1()->hasAcceptableInput())
            state_.Options().slideSize = text;
    });
    return w;
}

void Slideshow::StartSlideshow()
{
    // Hides the earlier show and releases its message box and owner; the window itself is used
    // again below.
    if (slide_)
        Close();
    // Entries that are no pictures (an empty line, a text file) are passed
    // over, as the viewer's stepping passes them.
    const QStringList entries = Playback::PicturesOf(state_.Registered()->Entries());
    if (entries.isEmpty()) {
        // No window, so no ticks either.
        Timer()->stop();
        return;
    }
    playback_.Start(entries);
    Timer()->start();
    Slide* w = EnsureWindow();
    // Puts the pause button back to "一時停止", matching the timer just started even if the last show
    // ended while paused.
    w->Reset();
    const Settings& s = state_.Options();
    w->Text1()->setText(s.slideSize);
    w->Text5()->setText(s.slideMin);
    w->Text6()->setText(s.slideSec);
    w->SetBackColor(ColorFromNumber(ParseNumber(s.slideBackColor).value_or(double(0x8000000F))));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    w->setGeometry(screen);
    w->show();
    w->raise();
    // While the slide is up, which stays above every window, every message
    // is shown above it.
    Prompt().SetOwner(w);
}

void Slideshow::Tick()
{
    const int index = playback_.Tick(state_.Options().hyoujiJyun == 0, random);
    // A negative index means no change on this tick, and the current slide stays.
    if (index < 0)
        return;
    ShowSlide(playback_.PathAt(index));
}

// "250" gives 2.5, an unreadable text 1.0, and 900 is held to 5.0.
double Slideshow::Factor() const
{
    // The sizes the per-cent field and its spin buttons allow.
    return std::clamp(ParseNumber(state_.Options().slideSize).value_or(100), 1.0, 500.0) / 100.0;
}

// Identifies a prepared picture by file state as well as name, so a file rewritten after
// preparation is decoded again. For a missing file, size and time keep their defaults.
Slideshow::PreparedKey Slideshow::KeyOf(const QString& path, double factor)
{
    const QFileInfo info(path);
    PreparedKey key;
    key.path = path;
    key.factor = factor;
    if (info.exists()) {
        key.size = info.size();
        key.modified = info.lastModified().toMSecsSinceEpoch();
    }
    return key;
}

void Slideshow::ShowSlide(const QString& path)
{
    Slide* w = EnsureWindow();
    // Set before loading, so the path names the right file even when the picture fails.
    w->ShowPath(path);
    const double factor = Factor();
    QImage picture;
    try {
        // The picture prepared for this tick, if it is still the file's.
        if (prepared_.isValid() && preparedKey_ == KeyOf(path, factor)) {
            // Waits if the worker is not finished, which is no longer than finishing a decode
            // already begun.
            const Prepared ready = prepared_.result();
            // Given up once taken, so the image is not held after its use.
            prepared_ = {};
            // A worker's failure is thrown here again, so it takes the same way to ShowFailure as
            // a direct load's.
            if (!ready.error.isNull())
                throw TarnivoError(ready.error);
            picture = ready.image;
        } else {
            picture = LoadPictureScaled(path, factor);
        }
        w->ShowPicture(path, picture);
    } catch (const TarnivoError& e) {
        ShowFailure(e.Description());
    }
    // Also after a failure, so one bad file does not cost the next picture its preparation.
    PrepareNext();
}

void Slideshow::PrepareNext()
{
    // Only a file-name order knows its next picture.
    if (state_.Options().hyoujiJyun == 0 || playback_.Count() < 2) {
        // The future is only let go; a worker already running finishes and its result is dropped.
        prepared_ = {};
        return;
    }
    // The remainder wraps the end of the list to its start: with 5 pictures, position 5 gives
    // index 0.
    const int nextIndex = playback_.PlayPosition() % playback_.Count();
    const QString path = playback_.PathAt(nextIndex);
    const double factor = Factor();
    const PreparedKey key = KeyOf(path, factor);
    // The same picture is already prepared or under way, so it is not decoded twice.
    if (prepared_.isValid() && key == preparedKey_)
        return;
    preparedKey_ = key;
    // The path and factor are captured by value, as this function has returned by the time the
    // worker may use them. The error becomes text in the result for ShowSlide to raise.
    prepared_ = QtConcurrent::run([path, factor]() -> Prepared {
        Prepared p;
        try {
            p.image = LoadPictureScaled(path, factor);
        } catch (const TarnivoError& e) {
            p.error = e.Description();
        }
        return p;
    });
}

void Slideshow::ShowFailure(const QString& description)
{
    // Above the slide, and without waiting: the show goes on at the next
    // change, and a later failure takes the place of this one's box.
    Prompt().Notice(QStringLiteral("スライドショー表示  ") + description);
}

void Slideshow::Close()
{
    if (!slide_)
        return;
    // The notice and the owner both refer to the slide, so they are dealt with before it is
    // hidden.
    Prompt().CloseNotice(slide_);
    Prompt().ReleaseOwner(slide_);
    slide_->hide();
}

void Slideshow::End()
{
    // Stopped first, so no tick brings up a picture in a window being hidden.
    Timer()->stop();
    Close();
}

void Slideshow::PauseOrResume()
{
    if (!slide_)
        return;
    QPushButton* pause = slide_->PauseButton();
    // The button's text is the only record of the pause, so Reset and this method must use the
    // same words.
    if (pause->text() == QStringLiteral("一時停止")) {
        Timer()->stop();
        pause->setText(QStringLiteral("再開"));
    } else {
        Timer()->start();
        pause->setText(QStringLiteral("一時停止"));
    }
}

void Slideshow::Next()
{
    // The timer is not touched, so stepping works while paused and leaves the show paused.
    const int index = playback_.Next();
    if (index >= 0)
        ShowSlide(playback_.PathAt(index));
}

void Slideshow::Previous()
{
    const int index = playback_.Previous();
    if (index >= 0)
        ShowSlide(playback_.PathAt(index));
}

void Slideshow::SetAsWallpaper()
{
    if (!slide_)
        return;
    try {
        // Saves the picture as the slide shows it, already scaled. A failure returns before
        // SetWallpaper, so the desktop is not changed.
        wallpaper_.SaveBitmap(slide_->ShownPicture());
    } catch (const TarnivoError& e) {
        // Above the slide, as a failed tick's message is, and in its place.
        Prompt().Notice(QStringLiteral("壁紙設定  ") + e.Description());
        return;
    }
    // Style 0 passes "0"; any other value counts as "1".
    wallpaper_.SetWallpaper(state_.Options().wallDispStyle == 0 ? QStringLiteral("0") : QStringLiteral("1"));
}

void Slideshow::SpinInterval(bool up)
{
    Settings& s = state_.Options();
    ::SpinInterval(s.slideMin, s.slideSec, up);
    if (slide_) {
        slide_->Text5()->setText(s.slideMin);
        slide_->Text6()->setText(s.slideSec);
    }
    if (const std::optional<double> interval = Playback::IntervalOf(s.slideMin, s.slideSec))
        playback_.SetInterval(*interval);
    // The new interval is counted from this press, not from the last change of picture.
    playback_.RestartInterval();
}

void Slideshow::SpinDisplaySize(bool up)
{
    Settings& s = state_.Options();
    ::SpinDisplaySize(s.slideSize, up);
    // The slide on screen keeps its size; the new one applies from the next ShowSlide. A picture
    // prepared at the old factor no longer matches its key and is decoded afresh.
    if (slide_)
        slide_->Text1()->setText(s.slideSize);
}
