#pragma once

#include "app/PanelBar.h"
#include "search/FindForm.h"
#include "search/SearchResults.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <memory>

// A search dialog on its own, reading the catalog at catalogPath, on the
// day today.
inline std::unique_ptr<FindForm> MakeFindForm(const QString& catalogPath,
                                              const QString& appFolder = QString(),
                                              QDate today = QDate(2027, 3, 31))
{
    FindContext context;
    context.appFolder = appFolder;
    context.catalogPath = [catalogPath] { return catalogPath; };
    context.roots = [] { return QStringList(); };
    context.today = [today] { return today; };
    return std::make_unique<FindForm>(std::move(context));
}

// The inputs a case sets; the rest keep their loaded values.
struct FindCase
{
    QString name;
    bool byName = true;
    bool bySize = false;
    QString lower, upper;
    int period = -1; // -1 "全てのﾌｧｲﾙ", else the Option2 index clicked
    QString from, to;
};
Q_DECLARE_METATYPE(FindCase)

inline void Enter(FindForm& form, const FindCase& c)
{
    form.Text1()->setText(c.name);
    form.Check1(0)->setChecked(c.byName);
    form.Check1(1)->setChecked(c.bySize);
    form.Text6(0)->setText(c.lower);
    form.Text6(1)->setText(c.upper);
    if (c.period < 0) {
        form.Option1(0)->click();
    } else {
        form.Option2(c.period)->click();
        if (c.period == 0) {
            form.Text2()->setText(c.from);
            form.Text3()->setText(c.to);
        }
    }
}

// "name|folder" of every row of the list, top to bottom.
inline QStringList Listed(const FindForm& form)
{
    QStringList out;
    const SearchResults* r = form.Results();
    for (int i = 0; i < r->rowCount(); ++i)
        out << r->data(r->index(i, 0)).toString() + u'|' + r->data(r->index(i, 1)).toString();
    return out;
}

inline QString Panel(const FindForm& form, int n)
{
    return form.StatusBar1()->Text(n);
}
