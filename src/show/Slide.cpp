/*
 * Builds the slideshow window and keeps its parts in place and in front of one another. Sizes come
 * in twips and are turned into pixels with the two ratios given to the constructor. A picture
 * passes through ShowPicture, which keeps it for ShownPicture and centres it; Reset returns the
 * same window to its starting state so it can be used again. Apart from opening and closing the
 * settings panel and toggling the bar, the buttons do nothing here, and their owner connects them.
 */
#include "show/Slide.h"

#include "platform/AccessibleName.h"
#include "platform/DevicePixels.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>
#include <cmath>

namespace {

// The per-cent field takes what its spin buttons reach: a whole number from
// 1 to 500, typed without a leading zero. An empty field is on its way.
class DisplaySizeValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Intermediate lets the user clear the field before typing a new number, while
        // hasAcceptableInput stays false.
        if (input.isEmpty())
            return Intermediate;
        // Three digits at most keep toInt far from overflow, and refusing a leading zero also
        // rules out 0 itself.
        if (input.size() > 3 || input.front() == QLatin1Char('0'))
            return Invalid;
        for (const QChar c : std::as_const(input))
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        // Typing 500 passes through 5 and 50, both acceptable; 501 is refused at its last digit.
        return input.toInt() <= 500 ? Acceptable : Invalid;
    }
};

// The pictures of the step buttons: a filled triangle pointing left or right.
QIcon Triangle(bool right)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPolygonF shape = right ? QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)})
                                  : QPolygonF({QPointF(12, 2), QPointF(3, 8), QPointF(12, 14)});
    p.drawPolygon(shape);
    return QIcon(pm);
}

// Rounds to the nearest pixel: 330 twips at 15 per pixel give 22.
int Px(double twips, double tpp)
{
    return int(std::lround(twips / tpp));
}

} // namespace

Slide::Slide(double twipsPerPixelX, double twipsPerPixelY, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), tpx_(twipsPerPixelX),
      tpy_(twipsPerPixelY)
{
    Named(this, QStringLiteral("Slide"));
    setWindowTitle(QStringLiteral("スライドショー"));
    setAutoFillBackground(true);

    image1_ = Named(new QLabel(this), QStringLiteral("Image1"));
    // Presses on the picture land on the label, so the filter is what lets them toggle the bar.
    image1_->installEventFilter(this);
    image1_->hide();

    label3_ = Named(new QLabel(QStringLiteral("********"), this), QStringLiteral("Label3"));
    label3_->setAttribute(Qt::WA_TranslucentBackground);
    label3_->setAutoFillBackground(false);
    QFont pathFont(QStringLiteral("ＭＳ Ｐゴシック"));
    pathFont.setPointSizeF(9.75);
    label3_->setFont(pathFont);
    QPalette pathColours = label3_->palette();
    pathColours.setColor(QPalette::WindowText, QColor(0x80, 0x40, 0x00)); // &H00004080&
    label3_->setPalette(pathColours);
    label3_->move(Px(45, tpx_), Px(15, tpy_));

    picture2_ = Named(new QWidget(this), QStringLiteral("Picture2"));
    picture2_->setAutoFillBackground(true);
    picture2_->resize(Px(4530, tpx_), Px(330, tpy_));
    end_ = Named(new QPushButton(QStringLiteral("終了"), picture2_), QStringLiteral("SSCommand1"));
    wallpaper_ =
        Named(new QPushButton(QStringLiteral("壁紙に設定"), picture2_), QStringLiteral("SSCommand3"));
    previous_ = Named(new QPushButton(picture2_), QStringLiteral("SSCommand5(1)"), QStringLiteral("前"));
    previous_->setIcon(Triangle(false));
    pause_ = Named(new QPushButton(QStringLiteral("一時停止"), picture2_), QStringLiteral("SSCommand4"));
    next_ = Named(new QPushButton(picture2_), QStringLiteral("SSCommand5(0)"), QStringLiteral("次"));
    next_->setIcon(Triangle(true));
    settings_ = Named(new QPushButton(QStringLiteral("設定"), picture2_), QStringLiteral("SSCommand2"));
    {
        // Widths in twips, left to right, filling the bar.
        QPushButton* buttons[6] = {end_, wallpaper_, previous_, pause_, next_, settings_};
        // These add up to the 4230 used as total below; changing one means changing both.
        const int widths[6] = {630, 1110, 480, 900, 480, 630};
        QFont small = font();
        // A bar 22 pixels high gives 12-pixel text; 9 is the floor for lower bars.
        small.setPixelSize(qMax(9, Px(330, tpy_) - 10));
        const int total = 4230;
        const int barW = picture2_->width() - 4;
        int x = 2;
        for (int i = 0; i < 6; ++i) {
            // Integer division drops fractions, so the last button takes what is left. At 15 twips
            // per pixel the bar is 302 wide: the first five get 44, 78, 33, 63 and 33, and the
            // last gets 47 instead of 44, ending 2 pixels before the edge.
            const int w = i == 5 ? picture2_->width() - 2 - x : barW * widths[i] / total;
            buttons[i]->setFont(small);
            // Clicking a bar button leaves the keyboard focus where it was.
            buttons[i]->setFocusPolicy(Qt::NoFocus);
            buttons[i]->setGeometry(x, 1, w, picture2_->height() - 2);
            x += w;
        }
    }

    picture1_ = Named(new QWidget(this), QStringLiteral("Picture1"));
    picture1_->setAutoFillBackground(true);
    QPalette grey = picture1_->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0)); // &H00C0C0C0&
    picture1_->setPalette(grey);
    picture1_->resize(Px(2745, tpx_), Px(2010, tpy_));
    const auto label = [this](const QString& text, const QString& name, int x, int y) {
        auto* l = Named(new QLabel(text, picture1_), name);
        l->move(x, y);
        return l;
    };
    const auto field = [this](const QString& name, int x, int y, int w, bool readOnly) {
        auto* e = Named(new QLineEdit(picture1_), name);
        e->setGeometry(x, y, w, 22);
        e->setReadOnly(readOnly);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    // The spin and close buttons are placed from the right edge: 2745 twips at 15 per pixel make
    // 183, which puts the spin buttons at 149.
    const int pw = picture1_->width();
    label(QStringLiteral("時間間隔"), QStringLiteral("Label4"), 8, 6);
    text5_ = field(QStringLiteral("Text5"), 8, 26, 40, true);
    label(QStringLiteral("分"), QStringLiteral("Label5"), 52, 30);
    text6_ = field(QStringLiteral("Text6"), 72, 26, 40, true);
    label(QStringLiteral("秒"), QStringLiteral("Label6"), 116, 30);
    spin2_ = new SpinButton(QStringLiteral("SpinButton2"), picture1_);
    spin2_->move(pw - 34, 18);
    label(QStringLiteral("表示ｻｲｽﾞ"), QStringLiteral("Label1"), 8, 56);
    text1_ = field(QStringLiteral("Text1"), 8, 76, 50, false);
    // The slideshow asks the field hasAcceptableInput before storing a size, and this validator
    // decides the answer.
    text1_->setValidator(new DisplaySizeValidator(text1_));
    label(QStringLiteral("％"), QStringLiteral("Label2"), 62, 80);
    spin3_ = new SpinButton(QStringLiteral("SpinButton3"), picture1_);
    spin3_->move(pw - 34, 62);
    closePanel_ = Named(new QPushButton(QStringLiteral("閉じる"), picture1_), QStringLiteral("SSCommand6"));
    closePanel_->setGeometry(pw - 84, picture1_->height() - 30, 76, 24);
    for (QWidget* w : {static_cast<QWidget*>(spin2_), static_cast<QWidget*>(spin3_)})
        w->resize(26, 36);
    // Each spin button is 36 high, split into equal halves for up and down.
    for (SpinButton* s : {spin2_, spin3_}) {
        s->Up()->setGeometry(0, 0, 26, 18);
        s->Down()->setGeometry(0, 18, 26, 18);
    }

    connect(settings_, &QPushButton::clicked, this, [this] {
        picture1_->setVisible(!picture1_->isVisible());
        // Raised so that a picture shown meanwhile cannot cover the panel.
        picture1_->raise();
    });
    connect(closePanel_, &QPushButton::clicked, picture1_, &QWidget::hide);
    // Last, because it touches the widgets made above.
    Reset();
}

void Slide::Reset()
{
    shown_ = QImage();
    image1_->hide();
    image1_->clear();
    label3_->setText(QStringLiteral("********"));
    label3_->adjustSize();
    // The slideshow reads this text to tell running from paused, so it must agree with a timer
    // that runs.
    pause_->setText(QStringLiteral("一時停止"));
    picture1_->hide();
    picture2_->show();
    PlaceBars();
}

void Slide::SetBackColor(const QColor& color)
{
    // Picture1 is left out and keeps its own grey.
    for (QWidget* w : {static_cast<QWidget*>(this), picture2_}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, color);
        w->setPalette(p);
    }
}

void Slide::ShowPath(const QString& path)
{
    label3_->setText(path);
    label3_->adjustSize();
}

void Slide::ShowPicture(const QString& path, const QImage& picture)
{
    ShowPath(path);
    // Hidden while its content, size and place change, so no half-updated state is seen.
    image1_->hide();
    // One pixel of the scaled picture per pixel of the screen's own, as
    // the viewer's 100 % is: on a scaled screen the picture takes fewer
    // screen pixels and is never stretched in blocks.
    shown_ = picture;
    // Setting the ratio detaches the shared image, so the caller's copy keeps its own. With a
    // ratio of 2, a picture 800 pixels wide takes 400 units of the window.
    shown_.setDevicePixelRatio(devicePixelRatioF());
    image1_->setPixmap(QPixmap::fromImage(shown_));
    image1_->resize(ScreenSizeOf(shown_));
    CentrePicture();
    image1_->show();
    // Each raise goes above the last, so the order gives path, panel, then bar in front.
    label3_->raise();
    picture1_->raise();
    picture2_->raise();
}

void Slide::CentrePicture()
{
    // A picture larger than the window gets a negative position and is cut equally on both sides:
    // 1200 in a window of 1000 starts at -100.
    image1_->move((width() - image1_->width()) / 2, (height() - image1_->height()) / 2);
}

void Slide::PlaceBars()
{
    picture2_->move(width() - picture2_->width(), 0);
    // Uses the bar's position, so the bar has to be moved first.
    picture1_->move(width() - picture1_->width(), picture2_->y() + picture2_->height());
}

void Slide::ToggleBar()
{
    // Hides only the bar; an open settings panel stays.
    picture2_->setVisible(!picture2_->isVisible());
    if (picture2_->isVisible())
        picture2_->raise();
}

void Slide::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceBars();
    // Without a picture there is nothing to centre; ShowPicture centres the next one itself.
    if (!shown_.isNull())
        CentrePicture();
}

void Slide::closeEvent(QCloseEvent* event)
{
    // Sent before the base class handles the close, so the listener acts while the window still
    // exists.
    emit closing();
    QWidget::closeEvent(event);
}

void Slide::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ToggleBar();
    QWidget::mousePressEvent(event);
}

bool Slide::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == image1_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ToggleBar();
        // Ends the press here. Passed on, it could reach the slide's mousePressEvent, which would
        // toggle the bar back.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
