/*
 * Shows the facts, the attributes and the camera record of one picture file in a small tool
 * window. The constructor builds the widgets under fixed object names, and ShowFile finds them
 * again through Label to fill them in. ShowFile also remembers the path, which Ok later uses to
 * write the read-only attribute. ShowRecord switches the window between two heights, depending on
 * whether there is a record to show.
 */
#include "fileops/PropertyForm.h"

#include "platform/AccessibleName.h"
#include "platform/Error.h"
#include "platform/FileAttributes.h"
#include "platform/LocaleFormat.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <cmath>

namespace {

QFrame* Separator(QWidget* parent, const QString& name)
{
    auto* f = Named(new QFrame(parent), name);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

const QString kFailure = QStringLiteral("プロパティ  ");
// The record's part: its table and the heading above it, pixels.
constexpr int kRecordHeight = 220;
// 220 for the table and 30 for the heading: the window grows by 250 pixels when a record is shown.
constexpr int kRecordPart = kRecordHeight + 30;

} // namespace

PropertyForm::PropertyForm(double twipsPerPixelX, double twipsPerPixelY, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    Named(this, QStringLiteral("PropertyForm"));
    setWindowTitle(QStringLiteral("プロパティ"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* grid = new QGridLayout(this);
    auto* image = Named(new QLabel(this), QStringLiteral("Image1"));
    image->setFixedSize(96, 96);
    image->setAlignment(Qt::AlignCenter);
    grid->addWidget(image, 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(Separator(this, QStringLiteral("SSFrame1")), 1, 0, 1, 2);

    // Rows 0 and 1 hold the picture and the first separator. addRow captures row by reference, so
    // each call and each row++ moves on to the next free grid row.
    int row = 2;
    const auto addRow = [&](const char* heading, const char* headingText, const char* value) {
        auto* h = Named(new QLabel(QString::fromUtf8(headingText), this), QLatin1String(heading));
        // The value label starts empty; its object name is the key by which ShowFile reaches it,
        // so a name changed here must be changed there too.
        auto* v = Named(new QLabel(this), QLatin1String(value));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(h, row, 0, Qt::AlignRight);
        grid->addWidget(v, row, 1);
        ++row;
        return v;
    };
    addRow("Label1", "ファイル名 ： ", "Label5");
    QLabel* place = addRow("Label11", "場所 ： ", "SSPanel1");
    place->setFrameShape(QFrame::Panel);
    place->setFrameShadow(QFrame::Sunken);
    place->setWordWrap(true);
    addRow("Label2", "ﾌｧｲﾙｻｲｽﾞ ： ", "Label6");
    grid->addWidget(Separator(this, QStringLiteral("SSFrame2")), row++, 0, 1, 2);
    addRow("Label10", "作成日時 ： ", "Label13");
    addRow("Label3", "更新日時 ： ", "Label7");
    addRow("Label12", "ｱｸｾｽ日 ： ", "Label14");
    addRow("Label4", "画像ｻｲｽﾞ ： ", "Label8");
    grid->addWidget(Separator(this, QStringLiteral("SSFrame3")), row++, 0, 1, 2);

    grid->addWidget(Named(new QLabel(QStringLiteral("属性 ： "), this), QStringLiteral("Label9")), row, 0,
                    Qt::AlignRight | Qt::AlignTop);
    auto* boxes = new QGridLayout;
    const char* captions[4] = {"読み取り専用", "隠しファイル", "アーカイブ", "システム"};
    for (int n = 0; n < 4; ++n) {
        checks_[n] =
            Named(new QCheckBox(QString::fromUtf8(captions[n]), this), QStringLiteral("Check%1").arg(n + 1));
        // Fills two columns row by row: boxes 0 and 1 go in the first row, 2 and 3 in the second.
        boxes->addWidget(checks_[n], n / 2, n % 2);
    }
    grid->addLayout(boxes, row++, 1);

    recordHeading_ = Named(new QLabel(QStringLiteral("撮影情報"), this), QStringLiteral("RecordHeading"));
    grid->addWidget(recordHeading_, row++, 0, 1, 2);
    record_ = Named(new QTableWidget(0, 2, this), QStringLiteral("CameraRecord"), QStringLiteral("撮影情報"));
    record_->horizontalHeader()->hide();
    record_->verticalHeader()->hide();
    record_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    record_->horizontalHeader()->setStretchLastSection(true);
    record_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    record_->setSelectionBehavior(QAbstractItemView::SelectRows);
    record_->setWordWrap(false);
    record_->setShowGrid(false);
    record_->setAlternatingRowColors(true);
    record_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    record_->setFixedHeight(kRecordHeight);
    grid->addWidget(record_, row++, 0, 1, 2);
    recordHeading_->hide();
    record_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("Command1"));
    cancel_ = Named(new QPushButton(QStringLiteral("キャンセル"), this), QStringLiteral("Command2"));
    ok_->setDefault(true);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    grid->addLayout(buttons, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The buttons are in row 14, so this is row 11, that of the attribute boxes, which takes up
    // the spare height. Adding a row between them changes the offset.
    grid->setRowStretch(row - 3, 1);

    connect(ok_, &QPushButton::clicked, this, &PropertyForm::Ok);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);

    const QSize size(int(std::lround(kWidth / twipsPerPixelX)), int(std::lround(kHeight / twipsPerPixelY)));
    // The size without a record; ShowRecord starts from it each time, so the extra height never
    // adds up over several files.
    baseSize_ = size;
    setFixedSize(size);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(PlaceOn(s->geometry().size(), size));
}

QPoint PropertyForm::PlaceOn(const QSize& screen, const QSize& window)
{
    // Centred across, with a third of the free height above: a window 480 high on a screen 1080
    // high gets its top at 200.
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 3);
}

QLabel* PropertyForm::Label(const char* name) const
{
    // The result is null for an unknown name, and ShowFile uses it unchecked, so names passed here
    // must match those given in the constructor.
    return findChild<QLabel*>(QLatin1String(name));
}

QString PropertyForm::SizeText(qint64 bytes)
{
    return FormatGrouped(bytes, true) + QStringLiteral(" ﾊﾞｲﾄ");
}

QString PropertyForm::PictureSizeText(int width, int height)
{
    return QString::number(width) + QStringLiteral(" w x ") + QString::number(height) +
           QStringLiteral(" h ﾋﾟｸｾﾙ");
}

// folder must end in '/', since the file name is simply appended. The facts are read before any
// widget is touched. When that fails, the window closes itself, which also schedules its deletion,
// so after a false result the caller must not go on using it.
bool PropertyForm::ShowFile(const ListingEntry& entry, const QString& folder, const QImage& thumbnail)
{
    const QString path = folder + entry.fileName;
    FileFacts facts;
    try {
        facts = FactsOfFile(path);
    } catch (const TarnivoError& e) {
        Prompt().Message(kFailure + e.Description());
        close();
        return false;
    }
    path_ = path;
    QLabel* image = Label("Image1");
    QPixmap picture = QPixmap::fromImage(thumbnail);
    // Sizes in screen pixels: a thumbnail made on a scaled screen has more
    // pixels than it takes there.
    const QSizeF shown = picture.deviceIndependentSize();
    // Pictures are only ever shrunk, never enlarged. A thumbnail of 240 x 180 pixels at ratio 2
    // takes 120 x 90 on screen, too wide for the 96 pixel box; it is scaled to fit 192 x 192,
    // giving 192 x 144, and with the ratio set again it shows as 96 x 72.
    if (!picture.isNull() && (shown.width() > image->width() || shown.height() > image->height())) {
        const qreal ratio = picture.devicePixelRatio();
        picture = picture.scaled(image->size() * ratio, Qt::KeepAspectRatio, Qt::FastTransformation);
        picture.setDevicePixelRatio(ratio);
    }
    image->setPixmap(picture);
    Label("Label5")->setText(entry.fileName);
    // File size, date and picture size come from the listing entry, while the attributes and the
    // other two times were just read from the disk.
    Label("Label6")->setText(SizeText(entry.size));
    Label("Label7")->setText(FormatDateTime(entry.Date()));
    Label("Label8")->setText(PictureSizeText(entry.picWidth, entry.picHeight));
    Label("SSPanel1")->setText(folder);
    checks_[0]->setChecked(facts.readOnly);
    checks_[1]->setChecked(facts.hidden);
    // These two boxes stay unticked whatever the file is. The loop below starts at 1, so the
    // read-only box remains the one the user can change.
    checks_[2]->setChecked(false);
    checks_[3]->setChecked(false);
    for (int n = 1; n < 4; ++n)
        checks_[n]->setEnabled(false);
    Label("Label13")->setText(facts.created ? FormatDateTime(*facts.created) : QStringLiteral("不明"));
    Label("Label14")->setText(FormatDateTime(facts.accessed));
    // Filled before show(), so the window appears at its final height.
    ShowRecord(CameraRecordOfFile(path));
    show();
    raise();
    return true;
}

void PropertyForm::ShowRecord(const CameraRecord& record)
{
    // Adjusts the table to the new record, dropping surplus rows of an earlier one. The table owns
    // the items given to setItem and deletes those they replace.
    record_->setRowCount(int(record.lines.size()));
    int row = 0;
    for (const CameraRecord::Line& line : record.lines) {
        auto* heading = new QTableWidgetItem(line.heading);
        auto* value = new QTableWidgetItem(line.value);
        // Lines do not wrap, so a long value may be cut off in its cell; the tooltip gives it in
        // full.
        value->setToolTip(line.value);
        record_->setItem(row, 0, heading);
        record_->setItem(row, 1, value);
        ++row;
    }
    const bool shown = !record.IsEmpty();
    recordHeading_->setVisible(shown);
    record_->setVisible(shown);
    const QSize size = shown ? baseSize_ + QSize(0, kRecordPart) : baseSize_;
    // With the height unchanged the window is not placed again, so it stays where the user dragged
    // it when another file is shown.
    if (size == this->size())
        return;
    setFixedSize(size);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(PlaceOn(s->geometry().size(), size));
}

void PropertyForm::Ok()
{
    // Only the read-only box is something these file systems hold; it is
    // written even when unchanged, as every box always was.
    try {
        SetReadOnly(path_, checks_[0]->isChecked());
    } catch (const TarnivoError& e) {
        // A failed write is reported, and the window closes all the same.
        Prompt().Message(kFailure + e.Description());
    }
    close();
}
