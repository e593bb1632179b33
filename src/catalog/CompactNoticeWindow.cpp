/*
 * Builds a small non-modal notice whose single label fills it, with its size converted from twips
 * to pixels and its place taken from the primary screen.
 */
#include "catalog/CompactNoticeWindow.h"

#include "platform/AccessibleName.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <cmath>

CompactNoticeWindow::CompactNoticeWindow(double twipsPerPixelX, double twipsPerPixelY, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    NameForBus(this, QStringLiteral("MsgForm2"));
    setWindowTitle(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ最適化(ｺﾝﾊﾟｸﾄ)"));
    setModal(false);
    label_ = new QLabel(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ最適化(ｺﾝﾊﾟｸﾄ)中．．．"), this);
    NameForBus(label_, QStringLiteral("Label1"), label_->text());
    QFont font = label_->font();
    font.setPointSizeF(14.25);
    label_->setFont(font);
    label_->setAlignment(Qt::AlignCenter);

    // Neither ratio may be zero; at 15 twips per pixel the window is 5385 / 15 = 359 by 1545 / 15
    // = 103 pixels.
    const int w = int(std::lround(kWidthTwips / twipsPerPixelX));
    const int h = int(std::lround(kHeightTwips / twipsPerPixelY));
    setFixedSize(w, h);
    label_->setGeometry(0, 0, w, h);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - w) / 2, g.y() + (g.height() - h) / 3);
    }
}

// QDialog's close event also goes through reject(), so close() leaves a visible notice up too;
// hide() or destruction takes it down.
void CompactNoticeWindow::reject()
{
    // Escape does not hide it: it goes when the compaction ends.
}
