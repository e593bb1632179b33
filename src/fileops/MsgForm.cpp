/*
 * Builds a two-list report window and controls when it may close. A run brackets its work with
 * SetRunning(true) and SetRunning(false); in between, closeEvent refuses every close request. The
 * button, the close box and Escape all end in closeEvent, which enables the opener again, and the
 * window is then destroyed.
 */
#include "fileops/MsgForm.h"

#include "platform/AccessibleName.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cmath>

MsgForm::MsgForm(double tpx, double tpy, QWidget* opener)
    // No parent: a disabled opener would disable its child windows too.
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      opener_(opener)
{
    NameForBus(this, QStringLiteral("MsgForm"));
    setWindowTitle(QStringLiteral("メッセージ"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // Twips to pixels of this screen.
    auto px = [tpx](double twips) { return int(std::lround(twips / tpx)); };
    // The divisors are twips per pixel and must not be zero. At 15 twips per pixel a left of 120
    // becomes 8 pixels and a height of 255 becomes 17.
    auto py = [tpy](double twips) { return int(std::lround(twips / tpy)); };
    auto place = [&](QWidget* w, double left, double top, double width, double height) {
        w->setGeometry(px(left), py(top), px(width), py(height));
    };

    label3_ = new QLabel(QStringLiteral("From"), this);
    NameForBus(label3_, QStringLiteral("Label3"));
    place(label3_, 120, 120, 1000, 255);
    label4_ = new QLabel(this);
    NameForBus(label4_, QStringLiteral("Label4"));
    label4_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    place(label4_, 120, 390, 3135, 300);
    list1_ = new QListWidget(this);
    NameForBus(list1_, QStringLiteral("List1"));
    place(list1_, 120, 780, 3135, 2220);

    image1_ = new QLabel(this);
    NameForBus(image1_, QStringLiteral("Image1"));
    const QIcon arrow = style()->standardIcon(QStyle::SP_ArrowRight);
    image1_->setPixmap(arrow.pixmap(px(480), py(480)));
    image1_->setAlignment(Qt::AlignCenter);
    place(image1_, 3375, 1650, 600, 480);

    label1_ = new QLabel(QStringLiteral("To"), this);
    NameForBus(label1_, QStringLiteral("Label1"));
    place(label1_, 4080, 120, 1000, 255);
    label5_ = new QLabel(this);
    NameForBus(label5_, QStringLiteral("Label5"));
    label5_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    place(label5_, 4080, 390, 3135, 300);
    list2_ = new QListWidget(this);
    NameForBus(list2_, QStringLiteral("List2"));
    place(list2_, 4080, 780, 3135, 2220);

    label2_ = new QLabel(QStringLiteral("完了！"), this);
    NameForBus(label2_, QStringLiteral("Label2"));
    QFont big = label2_->font();
    big.setPixelSize(py(360));
    big.setBold(true);
    label2_->setFont(big);
    QPalette red = label2_->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    label2_->setPalette(red);
    place(label2_, 240, 3120, 3000, 480);
    label2_->hide();

    command1_ = new QPushButton(QStringLiteral("閉じる"), this);
    NameForBus(command1_, QStringLiteral("Command1"));
    place(command1_, 5760, 3120, 1455, 420);
    connect(command1_, &QPushButton::clicked, this, [this] {
        if (running_)
            return;
        // The hook belongs to the button alone: the close box and Escape close the window without
        // calling it.
        if (onCommand1)
            onCommand1();
        close();
    });

    setFixedSize(px(kWidth), py(kHeight));
    PlaceOnScreen();
}

void MsgForm::PlaceOnScreen()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return;
    // On a 1920 x 1080 screen a window of 493 x 271 goes to x 713 and y 202.
    const QRect g = s->geometry();
    move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 4);
}

void MsgForm::SetRunning(bool running)
{
    running_ = running;
    command1_->setEnabled(!running);
}

void MsgForm::AddDone(const QString& name)
{
    list2_->addItem(name);
    list2_->scrollToItem(list2_->item(list2_->count() - 1), QAbstractItemView::PositionAtTop);
}

void MsgForm::MarkMoved(int k)
{
    if (k < 0 || k >= list1_->count())
        return;
    // takeItem hands the item over to the caller, so it must be deleted here. The blank line put
    // in its place keeps the later rows at their numbers, so k still fits the work list on the
    // next call.
    delete list1_->takeItem(k);
    list1_->insertItem(k, QStringLiteral(" "));
    list1_->setCurrentRow(k);
    // Paints at once, without waiting for the event loop to come round.
    list1_->repaint();
}

void MsgForm::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    label2_->hide();
    // The pointer is null when the opener was destroyed in the meantime.
    if (opener_)
        opener_->setEnabled(true);
    event->accept();
}

// Going through close() makes Escape obey the running_ check and enable the opener. closeEvent
// does not call the QDialog version, which would call reject again.
void MsgForm::reject()
{
    // Escape does what the close box does.
    close();
}
