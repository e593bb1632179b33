#include "platform/AccessibleName.h"

#include <QWidget>

void NameForBus(QWidget* widget, const QString& name)
{
    widget->setObjectName(name);
    widget->setAccessibleDescription(name);
}

void NameForBus(QWidget* widget, const QString& name, const QString& spoken)
{
    NameForBus(widget, name);
    widget->setAccessibleName(spoken);
}
