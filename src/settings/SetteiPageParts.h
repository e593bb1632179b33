#pragma once

#include <QString>
#include <QStringList>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

// The pieces the settings pages are built of, each named for the
// accessibility bus.
namespace SetteiParts {

// A member of a control array: "SSOption4", 1 gives "SSOption4(1)".
QString Indexed(const char* family, int i);

QLineEdit* Field(const QString& name, QWidget* parent, int widthPx = 48);
// Hidden fields keep the dialog's numbers as decimal text.
QLineEdit* HiddenField(const QString& name, QWidget* parent);
// A colour sample: a sunken panel filled with the colour.
QFrame* Sample(const QString& name, QWidget* parent);
// No button is pressed by Enter in a field: each acts only when clicked.
QPushButton* Button(const QString& caption, const QString& name, QWidget* parent);
// A frame with a row of option buttons family(0), family(1), ...; the group
// numbers them from 0.
QGroupBox* OptionFrame(const QString& frameName, const QString& title, const char* family,
                       const QStringList& captions, QButtonGroup*& group, QWidget* parent,
                       bool vertical = true);

} // namespace SetteiParts
