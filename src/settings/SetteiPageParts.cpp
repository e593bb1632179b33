/*
 * Creates the named controls that the settings pages are assembled from, and keeps a colour
 * field's sample in step with its number. Each control is given to the parent passed in, so Qt
 * deletes it along with that parent. In a ColourField the text of the number field is the one
 * stored value: Choose writes it there, and Paint reads it back to fill the sample.
 */
#include "settings/SetteiPageParts.h"

#include "app/Settings.h"
#include "platform/AccessibleName.h"
#include "platform/ColorNumber.h"
#include "platform/Prompter.h"
#include "settings/SetteiPages.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace SetteiParts {

QString Indexed(const char* family, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(family)).arg(i);
}

QLineEdit* Field(const QString& name, QWidget* parent, int widthPx)
{
    auto* field = Named(new QLineEdit(parent), name);
    field->setFixedWidth(widthPx);
    return field;
}

QLineEdit* HiddenField(const QString& name, QWidget* parent)
{
    auto* field = Named(new QLineEdit(parent), name);
    field->hide();
    return field;
}

QFrame* Sample(const QString& name, QWidget* parent)
{
    auto* sample = Named(new QFrame(parent), name);
    sample->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Paint changes the palette's Window colour, and a plain child frame fills its background with
    // that only when auto-fill is on.
    sample->setAutoFillBackground(true);
    sample->setFixedSize(64, 22);
    return sample;
}

QPushButton* Button(const QString& caption, const QString& name, QWidget* parent)
{
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setAutoDefault(false);
    return button;
}

QGroupBox* OptionFrame(const QString& frameName, const QString& title, const char* family,
                       const QStringList& captions, QButtonGroup*& group, QWidget* parent, bool vertical)
{
    auto* frame = Named(new QGroupBox(title, parent), frameName);
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(frame))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(frame));
    // The frame owns the group, so the caller's pointer is good only as long as the frame lives.
    group = new QButtonGroup(frame);
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = Named(new QRadioButton(captions[i], frame), Indexed(family, i));
        // The explicit id makes checkedId() the caption's index; left to itself Qt would assign
        // negative ids from -2 down.
        group->addButton(option, i);
        layout->addWidget(option);
    }
    return frame;
}

} // namespace SetteiParts

void ColourField::Paint() const
{
    const auto n = ColorNumberOf(number->text());
    QPalette p = sample->palette();
    p.setColor(QPalette::Window, ColorFromNumber(n.value_or(0)));
    sample->setPalette(p);
    sample->update();
}

void ColourField::Choose() const
{
    const QColor start = ColorFromNumber(ColorNumberOf(number->text()).value_or(0));
    const std::optional<QColor> chosen = Prompt().ChooseColor(start);
    if (!chosen)
        return;
    // Paint takes its colour from this text, so the text has to be set first.
    number->setText(QString::number(NumberFromColor(*chosen)));
    Paint();
}
