#pragma once

class QString;
class QWidget;

// How a window's controls are known on the accessibility bus. The object name
// and the accessible description are both `name` ("Text7", "SSOption6(2)"):
// the description is the key assistive tools and the black-box checks find a
// control by, as the accessible name is left to what the control shows.
void NameForBus(QWidget* widget, const QString& name);
// The same, and `spoken` as the accessible name, for a control whose text
// says nothing (an icon) or should be read as something else.
void NameForBus(QWidget* widget, const QString& name, const QString& spoken);

// NameForBus where the widget is made: Named(new QLabel(this), name).
template <typename W> W* Named(W* widget, const QString& name)
{
    NameForBus(widget, name);
    return widget;
}

template <typename W> W* Named(W* widget, const QString& name, const QString& spoken)
{
    NameForBus(widget, name, spoken);
    return widget;
}
