#pragma once

#include "codecs/FileKind.h"
#include "viewer/PictureLoad.h"

#include <vector>

// The mirrors and turns the viewer's commands make on the displayed picture.
enum class ViewerTransform
{
    MirrorLeftRight,
    MirrorUpDown,
    Turn180,
    TurnLeft,
    TurnRight,
};

// What the viewer shows and where it came from. The viewer's commands keep it;
// the viewer window shows it (the caption, the zoom step's check mark) and is
// never asked for it back.
struct ViewerState
{
    // The file shown, with the format decided where it was opened.
    PictureFile shown;
    // 0 to 7, or kFitStep.
    int zoomStep = kInitialZoomStep;
    // What the picture shown was scaled by.
    double shownFactor = 1;
    // 1 the current folder's listing (entry index), 2 the registered list
    // (the 1-based registeredPosition); 0 before anything was opened.
    int source = 0;
    int index = 0;
    int registeredPosition = 0;
    // Where the picture box's picture came from: the file and the factor it
    // was loaded at, and the transforms made on it since, in order. A closed
    // viewer gives its pixels back and makes them again from these.
    PictureFile boxFile;
    double boxFactor = 1;
    std::vector<ViewerTransform> boxTransforms;
};
