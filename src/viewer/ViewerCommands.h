#pragma once

#include "viewer/PictureForm.h"
#include "viewer/PictureReadAhead.h"
#include "viewer/ViewerState.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class BrowserState;
class MainWindowParts;
class ProgressWindow;

// The picture viewer's commands: opening PictureForm from the grid (double
// click, "表示") or on an entry of the registered list, ShowPictureWindow,
// stepping, the zoom steps and the transforms of the displayed picture.
//
// The viewer's record of where its picture came from: ViewerSource 1 (the
// current folder's listing, entry ViewerIndex) or 2 (the registered list,
// the 1-based RegisteredPosition); 0 before anything was opened. Stepping
// skips entries that are not pictures and wraps around; a picture that cannot
// be loaded leaves the viewer on the picture it showed.
class ViewerCommands : public QObject
{
    Q_OBJECT
public:
    // Makes the viewer window (hidden), wires its popup and the grid menu's
    // "表示", and opens the pictures the state says were activated.
    ViewerCommands(BrowserState& state, MainWindowParts& parts);
    ~ViewerCommands() override;

    PictureForm* Form() const { return form_.get(); }

    // Openers. A cell of the listing whose format was decided where it was
    // opened; without the format it is decided here.
    void OpenPicture(int cell, PictureFormat format);
    void OpenPicture(int cell);
    void GazouHyouji();
    // The viewer on entry index (0-based) of window.Registered()->Entries(),
    // with ViewerSource 2; no kind test, as a double-click in the list.
    void ShowRegistered(int index);

    // The viewer on the file its caption names, at the marked zoom step.
    // Failures show "原寸表示  " + description; the viewer stays as it was.
    void ShowPictureWindow();

    // direction +1 forward, -1 backward.
    void StepPicture(int direction);
    // step 0 to 7, or kFitStep.
    void ZoomTo(int step);
    void ScaleUp();
    void ScaleDown();
    // The first or the last picture of the viewer's source.
    void ShowEnd(bool last);
    // What a key or the wheel asked for.
    void Perform(ViewerAction action);

    void MirrorUpDown();
    void MirrorLeftRight();
    void Kaiten180();
    // item 0 left, 1 right.
    void Kaiten90(int item);

    const ViewerState& View() const { return view_; }
    int ViewerSource() const { return view_.source; }
    int ViewerIndex() const { return view_.index; }
    int RegisteredPosition() const { return view_.registeredPosition; }
    // The path the viewer shows (its caption) and the marked zoom step.
    const QString& ShownPath() const { return view_.shown.path; }
    int ZoomStep() const { return view_.zoomStep; }
    // The factor the picture is shown at (the fit step's own for its picture).
    double ShownFactor() const { return view_.shownFactor; }
    // The picture as displayed (zoom and transforms included) and its path.
    // A closed viewer makes it again from its file; throws TarnivoError when
    // the file can no longer give it.
    PictureForm::Displayed DisplayedPicture();

    PictureReadAhead& Pictures() { return pictures_; }

signals:
    // The registered-files position field's number changed (source 2).
    void registeredPositionChanged(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Wire(const QString& item, const std::function<void()>& command);
    // The shown file's picture at the marked zoom step, shown with a refit.
    // False (and the message shown) when it cannot be loaded.
    bool LoadIntoViewer();
    // The viewer shows file / marks step from now on.
    void SetShown(const PictureFile& file);
    void SetZoomStep(int step);
    // A mirror or half turn of the displayed picture; the window stays as it is.
    void Transform(ViewerTransform change);
    // The picture made by make, or nothing with "原寸表示  " and the error's
    // description shown.
    std::optional<ZoomedView> Attempt(const std::function<ZoomedView()>& make);
    // The box takes a picture just loaded from the shown file.
    void TakeLoaded(const ZoomedView& picture);
    // A closed viewer keeps what it shows (file, zoom, transforms, the box's
    // size and scroll position) but not its pixels.
    void GiveBackPicture();
    // The box's picture as it was before it was given back: its file loaded
    // again, the transforms made again in order. Throws as LoadShown does.
    ZoomedView MakeBoxPictureAgain();
    // The box has its pixels again; false when its file cannot give them
    // (the message shown if tell, the box left white otherwise).
    bool BringBackPicture(bool tell = true);
    // What a viewer nobody sees needs no longer goes back: for a closed one
    // the pictures read ahead and the box's pixels too.
    void GiveBackMemory(bool closed);
    void GiveBackIfClosed() { GiveBackMemory(form_->isHidden()); }
    // The shown file at the marked step; the fit step measures the picture
    // against the room there is. Throws as PictureReadAhead::Load does.
    ZoomedView LoadShown();
    // The room a fitted picture may take: the screen's free area less the
    // frame in a normal window, the client area otherwise.
    QSize FitRoom() const;
    // Shows entry index of the source, whose file is file; false when it
    // cannot be loaded (the viewer stays on what it showed).
    bool ShowEntry(int index, const PictureFile& file, int direction);
    void ShowMessage(const QString& description);
    // The next entry in direction from the current one that is a picture,
    // wrapping around, with its file in *file; -1 when there is none. 0-based
    // for either source.
    int NextPictureIndex(int from, int direction, PictureFile* file) const;
    int SourceCount() const;
    QString SourcePath(int index) const;
    void ReadAheadFrom(int index, int direction);

    BrowserState& state_;
    MainWindowParts& parts_;
    std::unique_ptr<PictureForm> form_;
    PictureReadAhead pictures_;
    QPointer<ProgressWindow> ownProgress_;
    ViewerState view_;
    int lastDirection_ = 1;
    // The room the fitted picture shown was measured against.
    QSize fitRoom_;
    // The box's pixels were given back (the viewer was closed).
    bool pixelsGivenBack_ = false;
};
