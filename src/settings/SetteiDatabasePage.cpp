/*
 * Builds the page on which the two folders are set, the database's and the one used for
 * compacting, and fills the FolderField of each with its controls. It connects nothing and shows
 * no stored value: SetteiForm ties the controls to the record and writes the figures. The page
 * widget has no parent until SetteiForm adds it to the tabs.
 */
#include "platform/AccessibleName.h"
#include "settings/SetteiPageParts.h"
#include "settings/SetteiPages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace SetteiParts;

DatabasePage::DatabasePage() : page(new QWidget)
{
    auto* grid = new QGridLayout(page);
    grid->addWidget(Named(new QLabel(QStringLiteral("ｻﾑﾈｲﾙ画像ﾃﾞｰﾀﾍﾞｰｽ保存用ﾌｫﾙﾀﾞ設定"), page),
                          QStringLiteral("Label13")),
                    0, 0, 1, 4);
    const QString heads[2] = {QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ保存ﾌｫﾙﾀﾞ　："),
                              QStringLiteral("圧縮用ﾃﾝﾎﾟﾗﾘﾌｫﾙﾀﾞ　：")};
    const QString headNames[2] = {QStringLiteral("Label12"), QStringLiteral("Label11")};
    const QString fieldNames[2] = {QStringLiteral("Text10"), QStringLiteral("Text11")};
    const QString browseNames[2] = {QStringLiteral("Command5"), QStringLiteral("Command7")};
    const QString applyNames[2] = {QStringLiteral("Command9"), QStringLiteral("Command8")};
    // Pointers, so that the loop fills the page's own members; the name arrays above follow the
    // same order.
    FolderField* folders[2] = {&database, &compact};
    for (int i = 0; i < 2; ++i) {
        FolderField& f = *folders[i];
        // Each folder takes two grid rows, its field and its figures: 1 and 2, then 3 and 4, which
        // leaves row 5 to the hint.
        const int row = 1 + 2 * i;
        grid->addWidget(Named(new QLabel(heads[i], page), headNames[i]), row, 0);
        f.field = Field(fieldNames[i], page, 200);
        grid->addWidget(f.field, row, 1);
        f.browse = Button(QStringLiteral("参照"), browseNames[i], page);
        f.apply = Button(QStringLiteral("設定"), applyNames[i], page);
        grid->addWidget(f.browse, row, 2);
        grid->addWidget(f.apply, row, 3);
        auto* figures = new QHBoxLayout;
        f.heads = Named(new QLabel(page), Indexed("Label10", i));
        f.values = Named(new QLabel(page), Indexed("Label9", i));
        f.values->setAlignment(Qt::AlignRight | Qt::AlignTop);
        f.heads->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        figures->addWidget(f.heads);
        figures->addWidget(f.values);
        figures->addStretch();
        grid->addLayout(figures, row + 1, 1, 1, 3);
    }
    grid->addWidget(Named(new QLabel(QStringLiteral("ﾌｫﾙﾀﾞ名を入力した後、設定をｸﾘｯｸして下さい。"), page),
                          QStringLiteral("Label19")),
                    5, 0, 1, 4);
    grid->setRowStretch(6, 1);
}
