/*
 * Shows the progress of a long run and switches its layout by height alone. Callers set a height
 * in twips, the resize reaches Place, and Place decides from the pixel height whether the second
 * bar and the file list are visible. The window is only ever hidden by its buttons, so its texts
 * and list entries remain for the next showing.
 */
#include "app/ProgressWindow.h"

#include "platform/AccessibleName.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <cmath>

ProgressWindow::ProgressWindow(double twipsPerPixelX, double twipsPerPixelY, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      tpx_(twipsPerPixelX), tpy_(twipsPerPixelY)
{
    NameForBus(this, QStringLiteral("MsgForm3"));
    setWindowTitle(QStringLiteral("進行状況"));
    setModal(false);
    label2_ = new QLabel(QStringLiteral("処理中　："), this);
    NameForBus(label2_, QStringLiteral("Label2"));
    label1_ = new QLabel(this);
    NameForBus(label1_, QStringLiteral("Label1"));
    bar1_ = new QProgressBar(this);
    NameForBus(bar1_, QStringLiteral("SSPanel1"));
    bar2_ = new QProgressBar(this);
    NameForBus(bar2_, QStringLiteral("SSPanel2"));
    for (QProgressBar* b : {bar1_, bar2_}) {
        b->setRange(0, 100);
        b->setValue(0);
        b->setFormat(QStringLiteral("%p%"));
    }
    label3_ = new QLabel(QStringLiteral("処理ｴﾗｰﾌｧｲﾙ　："), this);
    NameForBus(label3_, QStringLiteral("Label3"));
    list1_ = new QListWidget(this);
    NameForBus(list1_, QStringLiteral("List1"));
    stop_ = new QPushButton(QStringLiteral("中断"), this);
    NameForBus(stop_, QStringLiteral("Command1"));
    close_ = new QPushButton(QStringLiteral("閉じる"), this);
    NameForBus(close_, QStringLiteral("Command2"));
    close_->hide();
    // onStop may be unset, so it is tested first; it runs while the window is still visible.
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (onStop)
            onStop();
        hide();
    });
    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
    // At 15 twips per pixel this is 289 by 133. It comes last because a resize leads to Place,
    // which uses all the child widgets.
    resize(int(std::lround(kWidth / tpx_)), int(std::lround(kHeightPlain / tpy_)));
}

// QDialog also sends a window close request through reject, so that is refused too.
void ProgressWindow::reject()
{
    // Escape does not close it; only its buttons do.
}

void ProgressWindow::SetHeightTwips(int twips)
{
    resize(width(), int(std::lround(twips / tpy_)));
}

int ProgressWindow::HeightTwips() const
{
    return int(std::lround(height() * tpy_));
}

void ProgressWindow::PlaceOnScreen(int verticalDivisor)
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect g = s->geometry();
    // A divisor below 1 counts as 1. With a 1080-pixel screen, a 133-pixel window and divisor 2,
    // the top is at 473.
    move((g.width() - width()) / 2, (g.height() - height()) / qMax(1, verticalDivisor));
}

void ProgressWindow::SetPercent1(double percent)
{
    // QProgressBar ignores values outside its range, so without the clamp an overshoot would leave
    // the bar at its old value.
    bar1_->setValue(int(std::lround(qBound(0.0, percent, 100.0))));
}

void ProgressWindow::SetPercent2(double percent)
{
    bar2_->setValue(int(std::lround(qBound(0.0, percent, 100.0))));
}

// The new height is what makes Place show the list; the heading is set again because callers can
// change it through Label3.
void ProgressWindow::AddFailedFile(const QString& path)
{
    label3_->setText(QStringLiteral("処理ｴﾗｰﾌｧｲﾙ　："));
    SetHeightTwips(kHeightWithList);
    list1_->addItem(path);
    close_->show();
}

void ProgressWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Place();
}

void ProgressWindow::Place()
{
    const int w = width();
    const int m = 8;
    label2_->setGeometry(m, m, 70, 20);
    label1_->setGeometry(m + 72, m, w - 2 * m - 72, 20);
    bar1_->setGeometry(m, 32, w - 2 * m, 18);
    // The button row sits under the first bar while the window is short.
    const bool tall = height() >= int(std::lround(kHeightWithList / tpy_)) - 2;
    // Two pixels of tolerance absorb rounding: at 15 twips per pixel the limits are 243 for the
    // list and 277 for the second bar, so a window with the second bar has the list too.
    const bool allFolders = height() >= int(std::lround(kHeightAllFolders / tpy_)) - 2;
    int y = 56;
    bar2_->setVisible(allFolders);
    if (allFolders) {
        bar2_->setGeometry(m, y, w - 2 * m, 18);
        y += 24;
    }
    label3_->setVisible(tall);
    list1_->setVisible(tall);
    if (tall) {
        label3_->setGeometry(m, y, w - 2 * m, 20);
        y += 22;
        // The 40 pixels keep the list clear of the button row, which starts 32 above the bottom
        // edge.
        list1_->setGeometry(m, y, w - 2 * m, qMax(20, height() - y - 40));
    }
    stop_->setGeometry(w - 2 * 84 - m, height() - 32, 80, 26);
    close_->setGeometry(w - 84 - m + 2, height() - 32, 80, 26);
}
