#include "platform/ColorNumber.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct SystemColour
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Index of the system colour -> the palette role that plays the same part.
SystemColour SystemColourOf(int index)
{
    using P = QPalette;
    switch (index) {
    case 0:
        return {P::Active, P::Button}; // scroll bars
    case 1:
        return {P::Active, P::Dark}; // desktop
    case 2:
        return {P::Active, P::Highlight}; // active title bar
    case 3:
        return {P::Inactive, P::Highlight}; // inactive title bar
    case 4:
        return {P::Active, P::Window}; // menu bar
    case 5:
        return {P::Active, P::Base}; // window background
    case 6:
        return {P::Active, P::Shadow}; // window frame
    case 7:
        return {P::Active, P::WindowText}; // menu text
    case 8:
        return {P::Active, P::Text}; // window text
    case 9:
        return {P::Active, P::HighlightedText}; // active title text
    case 10:
        return {P::Active, P::Window}; // active border
    case 11:
        return {P::Inactive, P::Window}; // inactive border
    case 12:
        return {P::Active, P::Dark}; // application workspace
    case 13:
        return {P::Active, P::Highlight}; // selected item
    case 14:
        return {P::Active, P::HighlightedText}; // selected item text
    case 15:
        return {P::Active, P::Button}; // button face
    case 16:
        return {P::Active, P::Dark}; // button shadow
    case 17:
        return {P::Disabled, P::Text}; // grey text
    case 18:
        return {P::Active, P::ButtonText}; // button text
    case 19:
        return {P::Inactive, P::HighlightedText}; // inactive title text
    case 20:
        return {P::Active, P::Light}; // 3-D highlight
    case 21:
        return {P::Active, P::Shadow}; // 3-D dark shadow
    case 22:
        return {P::Active, P::Midlight}; // 3-D light
    case 23:
        return {P::Active, P::ToolTipText}; // tool tip text
    case 24:
        return {P::Active, P::ToolTipBase}; // tool tip background
    default:
        return {P::Active, P::Button};
    }
}

} // namespace

QColor ColorFromNumber(qint64 number)
{
    const quint32 bits = static_cast<quint32>(number);
    if (bits & 0x80000000u) {
        const SystemColour s = SystemColourOf(int(bits & 0xFFu));
        return QGuiApplication::palette().color(s.group, s.role);
    }
    return QColor(int(bits & 0xFFu), int((bits >> 8) & 0xFFu), int((bits >> 16) & 0xFFu));
}

qint64 NumberFromColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}
