/*
 * Shows one picture's page layout beside a scaled preview and prints that one page. The owner
 * loads a picture and then opens the form; loading only stores the image, and activation builds
 * the preview and works out the layout. Input changes, zoom steps and an accepted printer set-up
 * all lead to one layout pass, which reads the controls and the printer, computes the values,
 * keeps them for printing and writes them back to the controls. Those writes can start the pass
 * again, so it has to settle on the same values. The printer is held by reference and must outlive
 * the form.
 */
#include "print/PrtForm.h"

#include "platform/AccessibleName.h"
#include "platform/Error.h"
#include "platform/Prompter.h"
#include "print/PaperSizeName.h"
#include "print/PrintPicture.h"
#include "print/PrinterAccess.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <cmath>

namespace {

// Positions and sizes in this form are in twips, 1440 to the inch, and become pixels through PxX
// and PxY. At 15 twips a pixel the form is 7245 / 15 = 483 pixels wide and 5625 / 15 = 375 high.
constexpr double kFormWidth = 7245;
constexpr double kFormHeight = 5625;
const QColor kDisabledFieldColor(0xC0, 0xC0, 0xC0); // &H00C0C0C0&
const QColor kShadowColor(0x80, 0x80, 0x80);        // &H00808080&

} // namespace

// tpx and tpy are twips per pixel across and down. Both are divisors later, so a value of zero or
// less is replaced by 15, which is 1440 / 96, a 96 dpi screen. They are set before the body runs
// because the form's size and the controls' places are computed from them.
PrtForm::PrtForm(QPrinter& printer, double tpx, double tpy, QWidget* parent)
    : QDialog(parent), printer_(printer), tpx_(tpx > 0 ? tpx : 15), tpy_(tpy > 0 ? tpy : 15)
{
    Named(this, QStringLiteral("PrtForm"));
    setWindowTitle(QStringLiteral("ページレイアウト"));
    setModal(false);
    setFixedSize(PxX(kFormWidth), PxY(kFormHeight));
    BuildControls();
    PlaceOnScreen();
}

// Rounds to the nearest pixel, halves away from zero: at 12 twips a pixel, 7245 gives 603.75 and
// so 604.
int PrtForm::PxX(double twips) const
{
    return int(std::lround(twips / tpx_));
}

int PrtForm::PxY(double twips) const
{
    return int(std::lround(twips / tpy_));
}

// Position and size are rounded separately, so a right or bottom edge can lie a pixel away from
// where rounding the edge itself would put it.
QRect PrtForm::Px(double left, double top, double width, double height) const
{
    return QRect(PxX(left), PxY(top), PxX(width), PxY(height));
}

// Creates the controls first, then their starting values, and connects the signals last, so no
// layout runs while some of the pointers it uses are still unset.
void PrtForm::BuildControls()
{
    auto label = [this](QWidget* parent, const QString& name, const QString& text, QRect at) {
        auto* l = Named(new QLabel(text, parent), name);
        l->setGeometry(at);
        return l;
    };
    auto field = [this](QWidget* parent, const QString& name, QRect at) {
        auto* f = Named(new QLineEdit(parent), name);
        f->setGeometry(at);
        f->setAlignment(Qt::AlignRight);
        return f;
    };
    auto unit = [this](QWidget* parent, QRect at) {
        auto* l = new QLabel(QStringLiteral("mm"), parent);
        l->setGeometry(at);
        return l;
    };

    label(this, QStringLiteral("Label8"), QStringLiteral("画像サイズ ："), Px(120, 120, 1200, 270));
    label9_ = label(this, QStringLiteral("Label9"), QString(), Px(1320, 120, 1980, 270));

    // The preview: the paper with its shadow behind it, the printable area
    // inside, the picture inside that. What does not fit is cut off.
    previewArea_ = new QWidget(this);
    previewArea_->setObjectName(QStringLiteral("PreviewArea"));
    previewArea_->setGeometry(Px(120, 480, 3060, 4980));
    // Made before the paper, its sibling, because Qt stacks later siblings on top; the other order
    // would draw the shadow over the paper.
    shape1_ = Named(new QFrame(previewArea_), QStringLiteral("Shape1"));
    shape1_->setFrameShape(QFrame::NoFrame);
    shape1_->setAutoFillBackground(true);
    QPalette shadow = shape1_->palette();
    shadow.setColor(QPalette::Window, kShadowColor);
    shape1_->setPalette(shadow);
    picture1_ = Named(new QFrame(previewArea_), QStringLiteral("Picture1"));
    picture1_->setFrameShape(QFrame::NoFrame);
    picture1_->setAutoFillBackground(true);
    QPalette paper = picture1_->palette();
    paper.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Base));
    picture1_->setPalette(paper);
    // A child of the paper, as the picture is a child of this frame, so its geometry is relative
    // to the paper's corner and Qt clips it to the paper.
    picture2_ = Named(new QFrame(picture1_), QStringLiteral("Picture2"));
    picture2_->setFrameShape(QFrame::Box);
    picture2_->setLineWidth(1);
    picture2_->setAutoFillBackground(true);
    picture2_->setPalette(paper);
    image1_ = Named(new QLabel(picture2_), QStringLiteral("Image1"));
    // The label stretches its pixmap to its own size, so a zoom or fit change needs new geometry
    // but no new pixmap.
    image1_->setScaledContents(true);

    auto* paperGroup = new QGroupBox(QStringLiteral("用  紙"), this);
    paperGroup->setObjectName(QStringLiteral("Frame1"));
    paperGroup->setGeometry(Px(3300, 60, 3825, 2340));
    label(paperGroup, QStringLiteral("Label6"), QStringLiteral("用紙の向き ："), Px(120, 330, 1200, 270));
    // This starting text stays in view as long as the layout gives an empty orientation.
    label10_ = label(paperGroup, QStringLiteral("Label10"), QStringLiteral("縦"), Px(1320, 330, 1200, 270));
    label(paperGroup, QStringLiteral("Label5"), QStringLiteral("用紙サイズ ："), Px(120, 660, 1200, 270));
    label7_ = label(paperGroup, QStringLiteral("Label7"), QString(), Px(1320, 660, 2400, 540));
    label7_->setWordWrap(true);
    label7_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label(paperGroup, QStringLiteral("Label12"), QStringLiteral("用紙横　："), Px(120, 1320, 900, 270));
    text3_ = field(paperGroup, QStringLiteral("Text3"), Px(1020, 1275, 540, 330));
    unit(paperGroup, Px(1590, 1320, 330, 270));
    label(paperGroup, QStringLiteral("Label11"), QStringLiteral("縦　："), Px(1950, 1320, 900, 270));
    text4_ = field(paperGroup, QStringLiteral("Text4"), Px(2850, 1275, 540, 330));
    unit(paperGroup, Px(3420, 1320, 330, 270));
    label(paperGroup, QStringLiteral("Label15"), QStringLiteral("印字横　："), Px(120, 1800, 900, 270));
    text5_ = field(paperGroup, QStringLiteral("Text5"), Px(1020, 1755, 540, 330));
    unit(paperGroup, Px(1590, 1800, 330, 270));
    label(paperGroup, QStringLiteral("Label18"), QStringLiteral("縦　："), Px(1950, 1800, 900, 270));
    text6_ = field(paperGroup, QStringLiteral("Text6"), Px(2850, 1755, 540, 330));
    unit(paperGroup, Px(3420, 1800, 330, 270));
    // The printable size is output alone: these two fields are disabled and have no change
    // handler, so writing them does not start another layout.
    text5_->setEnabled(false);
    text6_->setEnabled(false);

    auto* placeGroup = new QGroupBox(QStringLiteral("配  置"), this);
    placeGroup->setObjectName(QStringLiteral("Frame2"));
    placeGroup->setGeometry(Px(3300, 2520, 3825, 1620));
    check2_ = Named(new QCheckBox(QStringLiteral("用紙に合わせて拡大／縮小"), placeGroup), QStringLiteral("Check2"));
    check2_->setGeometry(Px(120, 300, 3600, 300));
    check1_ = Named(new QCheckBox(QStringLiteral("ページの中央に配置"), placeGroup), QStringLiteral("Check1"));
    check1_->setGeometry(Px(120, 660, 3600, 300));
    label(placeGroup, QStringLiteral("Label1"), QStringLiteral("左余白 ："), Px(120, 1140, 900, 270));
    text1_ = field(placeGroup, QStringLiteral("Text1"), Px(1020, 1095, 540, 330));
    unit(placeGroup, Px(1590, 1140, 330, 270));
    label(placeGroup, QStringLiteral("Label2"), QStringLiteral("上余白 ："), Px(1950, 1140, 900, 270));
    text2_ = field(placeGroup, QStringLiteral("Text2"), Px(2850, 1095, 540, 330));
    unit(placeGroup, Px(3420, 1140, 330, 270));
    text1_->setText(QStringLiteral("0"));
    text2_->setText(QStringLiteral("0"));

    auto button = [this](const QString& name, const QString& text, QRect at) {
        auto* b = Named(new QPushButton(text, this), name, text);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a margin field
        // would then press one of them.
        b->setAutoDefault(false);
        b->setGeometry(at);
        return b;
    };
    command4_ = button(QStringLiteral("Command4"), QStringLiteral("拡大"), Px(3300, 4260, 1020, 390));
    command6_ = button(QStringLiteral("Command6"), QStringLiteral("縮小"), Px(4380, 4260, 1020, 390));
    command5_ = button(QStringLiteral("Command5"), QStringLiteral("印刷実行"), Px(3300, 4800, 1140, 420));
    command1_ = button(QStringLiteral("Command1"), QStringLiteral("ﾌﾟﾘﾝﾀｰの設定"), Px(4500, 4800, 1380, 420));
    command2_ = button(QStringLiteral("Command2"), QStringLiteral("ｷｬﾝｾﾙ"), Px(5940, 4800, 1185, 420));

    // The paper fields are connected too, although their text is not part of the layout's input:
    // typing in one starts a layout that writes the computed size back over it.
    for (QLineEdit* f : {text1_, text2_, text3_, text4_})
        connect(f, &QLineEdit::textChanged, this, [this] { PageLayout(); });
    for (QCheckBox* c : {check1_, check2_})
        connect(c, &QCheckBox::toggled, this, [this] { PageLayout(); });
    connect(command4_, &QPushButton::clicked, this, &PrtForm::Zoom);
    connect(command6_, &QPushButton::clicked, this, &PrtForm::Shrink);
    connect(command5_, &QPushButton::clicked, this, &PrtForm::PrintPage);
    connect(command1_, &QPushButton::clicked, this, &PrtForm::PrinterSetup);
    // Hiding keeps the form with its picture, margins and zoom for the next Open. Changes already
    // made to the printer are not undone.
    connect(command2_, &QPushButton::clicked, this, &QWidget::hide);
}

void PrtForm::PlaceOnScreen()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect g = s->geometry();
    // Centred across, with a third of the spare height above: a 375 pixel high form on a 1080
    // pixel screen starts (1080 - 375) / 3 = 235 pixels down. The screen's own x and y are added
    // because a screen need not start at 0, 0.
    move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 3);
}

// The size at one image pixel to one screen pixel. At 15 twips a pixel, 800 pixels are 12000
// twips, about 211.6 mm at 56.7 twips a millimetre.
QSizeF PrtForm::PictureTwips() const
{
    return QSizeF(picture3_.width() * tpx_, picture3_.height() * tpy_);
}

// Decodes into a local first, so a failed load leaves the former picture, path, title and preview
// as they were. After a success the layout values still belong to the former picture until
// Activated runs, so Open has to follow before printing.
bool PrtForm::LoadPicture(const QString& path, QString* error)
{
    const QImage picture = LoadPrintPicture(path, error);
    if (picture.isNull())
        return false;
    picture3_ = picture;
    path_ = path;
    previewStale_ = true;
    setWindowTitle(path);
    return true;
}

// Activated may run twice here, once from the activation event and once from the direct call. That
// does no harm: the second run finds the pixmap already made and repeats the layout with the same
// inputs.
void PrtForm::Open()
{
    show();
    raise();
    activateWindow();
    // The activation may come later or, for a form already active, never.
    Activated();
}

void PrtForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // This event comes when the form loses activation as well as when it gains it; the second test
    // lets just the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Activated();
}

// Reads the printer afresh on each activation, because the main window's set-up command works on
// the same printer and may have changed the paper meanwhile.
void PrtForm::Activated()
{
    // Converting a full-size image is costly, so it is done once for each loaded picture and not
    // on every activation.
    if (previewStale_) {
        image1_->setPixmap(QPixmap::fromImage(picture3_));
        previewStale_ = false;
    }
    ShowPaperSizeName();
    PageLayout();
}

// A code the name table does not hold gives an empty name, which blanks the label.
void PrtForm::ShowPaperSizeName()
{
    label7_->setText(PaperSizeName(ReadPrinterPage(printer_).paperCode));
}

// The comparison is what ends the recursion. It also spares the field being typed in, since
// setText moves the cursor to the end and drops the selection.
void PrtForm::SetField(QLineEdit* field, const QString& text)
{
    // Writing runs the field's change and so the layout once more; that run
    // finds the same values and writes nothing.
    if (field->text() != text)
        field->setText(text);
}

// Safe to re-enter as long as equal inputs give equal values. It must not run before BuildControls
// has made the controls.
void PrtForm::PageLayout()
{
    PageLayoutInput in;
    in.printer = ReadPrinterPage(printer_);
    in.pictureTwips = PictureTwips();
    in.previewDivisor = previewDivisor_;
    in.fit = check2_->isChecked();
    in.centre = check1_->isChecked();
    in.leftMarginText = text1_->text();
    in.topMarginText = text2_->text();
    // The leading :: is needed, as the method's own name hides the free function that does the
    // arithmetic.
    const PageLayoutValues v = ::PageLayout(in);
    // PrintPage prints from this copy. The rest of this pass reads the local v, because a nested
    // pass started by a field write replaces values_.
    values_ = v;

    SetField(text3_, QString::number(v.paperWidth));
    SetField(text4_, QString::number(v.paperHeight));
    SetField(text5_, QString::number(v.printableWidth));
    SetField(text6_, QString::number(v.printableHeight));
    label9_->setText(QStringLiteral("%1 x %2 mm").arg(v.pictureWidth).arg(v.pictureHeight));
    if (!v.orientationText.isEmpty())
        label10_->setText(v.orientationText);

    // The paper starts half the shadow's offset from the preview area's corner: 75 twips, or 5
    // pixels at 15 twips a pixel.
    picture1_->setGeometry(PxX(kShadowOffsetTwips / 2), PxY(kShadowOffsetTwips / 2), PxX(v.paperPreview.width()),
                           PxY(v.paperPreview.height()));
    // Taken from the paper's geometry in pixels, so the shadow has the paper's exact size and the
    // paper must be placed first.
    shape1_->setGeometry(picture1_->geometry().translated(PxX(v.shadowOffset.x()), PxY(v.shadowOffset.y())));
    picture2_->setGeometry(PxX(v.printablePreview.x()), PxY(v.printablePreview.y()),
                           PxX(v.printablePreview.width()), PxY(v.printablePreview.height()));
    image1_->setGeometry(PxX(v.picturePreview.x()), PxY(v.picturePreview.y()), PxX(v.picturePreview.width()),
                         PxY(v.picturePreview.height()));

    // Done on every pass, so the fields become editable and white again once centring is switched
    // off.
    for (QLineEdit* f : {text1_, text2_}) {
        f->setEnabled(v.marginsEnabled);
        QPalette p = f->palette();
        p.setColor(QPalette::Base, v.marginsEnabled ? QColor(Qt::white) : kDisabledFieldColor);
        f->setPalette(p);
    }
    // Written last: each write runs this again with the values just shown.
    SetField(text1_, v.leftMarginText);
    SetField(text2_, v.topMarginText);
}

// A smaller divisor means a larger preview, so this steps down, from 8 to 7 for instance. The
// printed size does not depend on it; PrintPage uses the fit divisor.
void PrtForm::Zoom()
{
    previewDivisor_ = PreviewDivisorLarger(previewDivisor_);
    PageLayout();
}

void PrtForm::Shrink()
{
    previewDivisor_ = PreviewDivisorSmaller(previewDivisor_);
    PageLayout();
}

// Takes the margins and fit divisor from the last layout and the size from the picture itself, so
// the preview's zoom has no part in it. On failure it shows the reason and returns false; the form
// stays open either way.
bool PrtForm::PrintPage()
{
    const QRectF rect = PrintedRectMm(PictureTwips(), values_.leftMargin, values_.topMargin, values_.fitDivisor);
    try {
        PrintPicture(printer_, picture3_, rect, QFileInfo(path_).fileName());
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("印刷　") + e.Description());
        return false;
    }
    return true;
}

void PrtForm::PrinterSetup()
{
    try {
        if (!RunPrinterSetup(printer_, this))
            return; // cancelled: silent
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("印刷　") + e.Description());
        return;
    }
    // The accepted set-up may have changed paper or orientation, so the name and layout are
    // refreshed here without waiting for the form to be activated again.
    ShowPaperSizeName();
    PageLayout();
}
