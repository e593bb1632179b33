#include "viewer/ViewerKeys.h"

ViewerAction ViewerKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    // Shift is part of typing "+" on most layouts and the keypad adds its own
    // flag; Alt and Meta belong to the desktop's own shortcuts.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return ViewerAction::None;
    const bool control = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return ViewerAction::ZoomIn;
    case Qt::Key_Minus:
        return ViewerAction::ZoomOut;
    default:
        break;
    }
    if (control)
        return ViewerAction::None;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Space:
    case Qt::Key_PageDown:
        return ViewerAction::Next;
    case Qt::Key_Left:
    case Qt::Key_Backspace:
    case Qt::Key_PageUp:
        return ViewerAction::Previous;
    case Qt::Key_Home:
        return ViewerAction::First;
    case Qt::Key_End:
        return ViewerAction::Last;
    case Qt::Key_1:
        return ViewerAction::ActualSize;
    case Qt::Key_F:
        return ViewerAction::Fit;
    case Qt::Key_F11:
        return ViewerAction::ToggleFullScreen;
    case Qt::Key_Escape:
        return ViewerAction::Escape;
    default:
        return ViewerAction::None;
    }
}
