/*
 * Runs the settings dialog: it puts the pages into tabs, ties their controls to the Settings
 * record and handles opening, leaving and the folder page. Data goes both ways. ShowRecord fills
 * the controls from the record, and the controls' change signals write edits back, so setting a
 * field's text in code reaches the record too. The flag showingRecord_ keeps the filling from
 * being corrected or applied like an edit. Open disables the main window, and each way of leaving
 * the dialog must enable it again. Hidden fields keep the thumbnail size and gaps last backed up
 * or applied, for putting them back.
 */
#include "settings/SetteiForm.h"

#include "app/BrowserState.h"
#include "app/CatalogCommands.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "app/SpinButton.h"
#include "browse/GridStyle.h"
#include "platform/AccessibleName.h"
#include "settings/SelectDir.h"
#include "settings/SetteiPageParts.h"
#include "settings/SetteiRules.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Drive figures come with CR LF between the lines.
QString Lines(const QString& text)
{
    // Only the pair CR LF is replaced; the labels that show the figures break their lines at LF
    // alone.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

} // namespace

// The order of the calls matters: the controls must exist before they are connected or filled, and
// PlaceOnScreen needs the size that BuildPages fixes. ShowRecord already runs with the handlers
// connected, which is why they must tolerate values that come from the record itself.
SetteiForm::SetteiForm(BrowserState& state, MainWindowParts& parts, CatalogCommands& catalog)
    : QDialog(parts.Window(),
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state), parts_(parts), catalog_(catalog)
{
    Named(this, QStringLiteral("SetteiForm"));
    setWindowTitle(QStringLiteral("環境設定"));
    setModal(false);
    BuildPages();
    ConnectPages();
    ShowRecord();
    PlaceOnScreen();

    if (QAction* open = parts_.Menus().Action(QStringLiteral("Settei2"))) {
        open->setEnabled(true);
        connect(open, &QAction::triggered, this, &SetteiForm::Open);
    }
}

SetteiForm::~SetteiForm() = default;

// The page widgets were made with the members, before this body runs, and have no parent yet;
// addTab hands them to the tab widget, which then owns them. The order of the addTab calls gives
// the tab indexes, so the index selected below has to follow any change of it.
void SetteiForm::BuildPages()
{
    auto* layout = new QVBoxLayout(this);
    tab_ = Named(new QTabWidget(this), QStringLiteral("SSTab1"));
    // Every page's tab in sight, as the pages are told apart by them.
    tab_->setUsesScrollButtons(false);
    tab_->addTab(start_.page, QStringLiteral("起動設定"));
    tab_->addTab(slide_.page, QStringLiteral("ｽﾗｲﾄﾞｼｮｰ"));
    tab_->addTab(wallpaper_.page, QStringLiteral("壁紙自動切替"));
    tab_->addTab(list_.page, QStringLiteral("画像一覧ｳｨﾝﾄﾞｳ"));
    tab_->addTab(database_.page, QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ関連"));
    tab_->addTab(thumbSize_.page, QStringLiteral("ｻﾑﾈｲﾙ ｻｲｽﾞ"));
    tab_->addTab(caption_.page, QStringLiteral("画像情報表示"));
    // The first showing is on the thumbnail list page; later the page last used.
    tab_->setCurrentIndex(3);
    layout->addWidget(tab_);
    command2_ = SetteiParts::Button(QStringLiteral("閉じる"), QStringLiteral("Command2"), this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(command2_);
    layout->addLayout(row);
    connect(command2_, &QPushButton::clicked, this, &SetteiForm::CloseCommand);

    // 7245 x 4500 twips, larger only where the fonts need it; fixed border.
    const QSize design(int(std::lround(7245 / parts_.Tpx())), int(std::lround(4500 / parts_.Tpy())));
    // Width and height are each the larger of the design size and the size hint. With 15 twips to
    // the pixel the design is 483 x 300; a hint of 500 x 280 would give 500 x 300. The hint counts
    // the controls, so this comes after the layouts are filled.
    setFixedSize(design.expandedTo(sizeHint()));
}

// Buttons in groups report through idClicked, which fires for the user's clicks and not for
// setChecked, so ShowRecord does not set them off. textChanged and toggled do fire for changes
// made in code, and their handlers must cope with that. The lambdas hold references into the
// record and into the page members, so the record has to outlive the dialog.
void SetteiForm::ConnectPages()
{
    Settings& s = state_.Options();
    // Ties one minutes and seconds pair to its two record texts; the slide show and the wallpaper
    // page share it. The references captured inside refer to the page member and the record, not
    // to this lambda's parameters, so they stay valid after it returns.
    const auto interval = [this](const IntervalFields& f, QString& minutes, QString& seconds) {
        connect(f.minutes, &QLineEdit::textChanged, this,
                [this, &f, &minutes] { MinutesChanged(f.minutes, minutes); });
        connect(f.seconds, &QLineEdit::textChanged, this,
                [this, &f, &seconds] { SecondsChanged(f.seconds, seconds); });
        connect(f.spin, &SpinButton::spinUp, this, [&f] { f.Step(true); });
        connect(f.spin, &SpinButton::spinDown, this, [&f] { f.Step(false); });
    };

    connect(start_.startFunction, &QButtonGroup::idClicked, this, [&s](int n) { s.startFunc = n; });
    connect(start_.startSize, &QButtonGroup::idClicked, this, [&s](int n) { s.startSize = n; });

    // The handlers write through these references, so the arguments must be the record's own
    // strings and not copies.
    interval(slide_.interval, s.slideMin, s.slideSec);
    connect(slide_.displaySize, &QLineEdit::textChanged, this,
            [this, &s] { s.slideSize = slide_.displaySize->text(); });
    connect(slide_.sizeSpin, &SpinButton::spinUp, this, [this] { slide_.StepSize(true); });
    connect(slide_.sizeSpin, &SpinButton::spinDown, this, [this] { slide_.StepSize(false); });
    connect(slide_.order, &QButtonGroup::idClicked, this, [&s](int n) { s.hyoujiJyun = n; });
    connect(slide_.background.change, &QPushButton::clicked, this, [this] { slide_.background.Choose(); });
    connect(slide_.background.number, &QLineEdit::textChanged, this, [this, &s] {
        s.slideBackColor = slide_.background.number->text();
        slide_.background.Paint();
    });

    interval(wallpaper_.interval, s.wallMin, s.wallSec);
    connect(wallpaper_.position, &QButtonGroup::idClicked, this, [&s](int n) { s.wallDispStyle = n; });

    // The pointer is captured by value, since the loop variable is gone when a button is clicked.
    for (const ColourField* c : {&list_.cellColour, &list_.listColour})
        connect(c->change, &QPushButton::clicked, this, [c] { c->Choose(); });
    connect(list_.cellColour.number, &QLineEdit::textChanged, this, [this, &s] {
        BackColorChanged(list_.cellColour, s.gazouBackColor, state_.Derived().cellBackColor,
                         &GridStyle::cellBackColor);
    });
    connect(list_.listColour.number, &QLineEdit::textChanged, this, [this, &s] {
        BackColorChanged(list_.listColour, s.gazouIchiranBackColor, state_.Derived().listBackColor,
                         &GridStyle::listBackColor);
    });
    connect(list_.gap[0], &QLineEdit::textChanged, this, [this, &s] { s.gapX = list_.gap[0]->text(); });
    connect(list_.gap[1], &QLineEdit::textChanged, this, [this, &s] { s.gapY = list_.gap[1]->text(); });
    connect(list_.applyGaps, &QPushButton::clicked, this, &SetteiForm::ApplyGaps);
    connect(list_.frameBevel, &QButtonGroup::idClicked, this, &SetteiForm::FrameBevelChosen);
    connect(list_.frameWidth, &QButtonGroup::idClicked, this, &SetteiForm::BevelWidthChosen);

    FolderField& db = database_.database;
    FolderField& compact = database_.compact;
    // The filter notes the text a folder field has when it takes the focus; ApplyDatabaseFolder
    // later hands that text to the catalog beside the new one.
    db.field->installEventFilter(this);
    compact.field->installEventFilter(this);
    connect(db.field, &QLineEdit::textChanged, this, [&db, &s] { s.dbPath = db.field->text(); });
    connect(compact.field, &QLineEdit::textChanged, this,
            [&compact, &s] { s.dbTempPath = compact.field->text(); });
    connect(db.browse, &QPushButton::clicked, this, [this, &db] {
        BrowseFolder(db.field, QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ保存ﾌｫﾙﾀﾞ"),
                     QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ保存ﾌｫﾙﾀﾞ を入力して下さい。"));
    });
    connect(compact.browse, &QPushButton::clicked, this, [this, &compact] {
        BrowseFolder(compact.field, QStringLiteral("圧縮用ﾃﾝﾎﾟﾗﾘﾌｫﾙﾀﾞ"),
                     QStringLiteral("圧縮用ﾃﾝﾎﾟﾗﾘﾌｫﾙﾀﾞ を入力して下さい。"));
    });
    connect(db.apply, &QPushButton::clicked, this, &SetteiForm::ApplyDatabaseFolder);
    connect(compact.apply, &QPushButton::clicked, this, &SetteiForm::ApplyCompactFolder);

    connect(thumbSize_.width, &QLineEdit::textChanged, this, [this, &s] {
        s.thumbWidth = thumbSize_.width->text();
        thumbSize_.FitSample();
    });
    connect(thumbSize_.height, &QLineEdit::textChanged, this, [this, &s] {
        s.thumbHeight = thumbSize_.height->text();
        thumbSize_.FitSample();
    });
    connect(thumbSize_.apply, &QPushButton::clicked, this, &SetteiForm::ApplyThumbSize);

    // clicked and not toggled: the handler reads all the item boxes into the record. Run from
    // ShowRecord after the first box was set, it would overwrite the other options with what their
    // boxes showed before.
    for (QCheckBox* item : caption_.items)
        connect(item, &QCheckBox::clicked, this, &SetteiForm::CaptionItemClicked);
    connect(caption_.takenDate, &QCheckBox::clicked, this, &SetteiForm::CaptionItemClicked);
    connect(caption_.thumbsOnOpen, &QCheckBox::toggled, this,
            [this](bool on) { state_.Options().thumbsOnOpen = on; });
    connect(caption_.startInLastFolder, &QCheckBox::toggled, this,
            [this](bool on) { state_.Options().startInLastFolder = on; });
    connect(caption_.bevel, &QButtonGroup::idClicked, this, &SetteiForm::CaptionBevelChosen);
    connect(caption_.widthStep[0], &QPushButton::clicked, this, [this] { CaptionWidthStep(true); });
    connect(caption_.widthStep[1], &QPushButton::clicked, this, [this] { CaptionWidthStep(false); });
    connect(caption_.heightStep[0], &QPushButton::clicked, this, [this] { CaptionHeightStep(true); });
    connect(caption_.heightStep[1], &QPushButton::clicked, this, [this] { CaptionHeightStep(false); });
    // Each of the two boxes passes its own new state with the record's value for the other. When
    // ShowRecord sets a box, both equal the record and PictureKindsChosen returns without reading
    // the folder again.
    connect(caption_.otherKinds, &QCheckBox::toggled, this,
            [this](bool on) { PictureKindsChosen(on, state_.Options().exifRotate); });
    connect(caption_.exifRotate, &QCheckBox::toggled, this,
            [this](bool on) { PictureKindsChosen(state_.Options().otherKinds, on); });
    connect(caption_.applyProfile, &QCheckBox::toggled, this, &SetteiForm::ProfileChoiceChosen);
    connect(caption_.fitOnOpen, &QCheckBox::toggled, this,
            [this](bool on) { state_.Options().fitOnOpen = on; });
}

// Centres the dialog across the main window's screen and leaves a third of the spare height above
// it. On a 1920 x 1080 screen at 0, 0 a dialog of 483 x 300 goes to 718, 260. Adding the screen's
// origin keeps it on the right screen when there are several. Only the constructor calls this;
// Open does not place the dialog again.
void SetteiForm::PlaceOnScreen()
{
    const QScreen* screen =
        parts_.Window()->screen() ? parts_.Window()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 3);
}

// Setting a field runs its textChanged handler, and most of these write the same text back to the
// record. With the flag set, the interval handlers return at once, so a stored text is shown
// uncorrected, and BackColorChanged leaves the grid alone.
void SetteiForm::ShowRecord()
{
    showingRecord_ = true;
    const Settings& s = state_.Options();
    // A stored number without a button in the group leaves the group's choice as it is.
    const auto check = [](QButtonGroup* group, int n) {
        if (QAbstractButton* b = group->button(n))
            b->setChecked(true);
    };
    check(start_.startFunction, s.startFunc);
    check(start_.startSize, s.startSize);
    check(slide_.order, s.hyoujiJyun);
    check(wallpaper_.position, s.wallDispStyle);
    check(list_.frameBevel, s.gazouWakuBevel);
    check(list_.frameWidth, s.gazouWakuSize);
    check(caption_.bevel, s.gazouNameWakuBevel);
    slide_.interval.minutes->setText(s.slideMin);
    slide_.interval.seconds->setText(s.slideSec);
    slide_.displaySize->setText(s.slideSize);
    slide_.background.number->setText(s.slideBackColor);
    wallpaper_.interval.minutes->setText(s.wallMin);
    wallpaper_.interval.seconds->setText(s.wallSec);
    list_.cellColour.number->setText(s.gazouBackColor);
    list_.listColour.number->setText(s.gazouIchiranBackColor);
    list_.gap[0]->setText(s.gapX);
    list_.gap[1]->setText(s.gapY);
    database_.database.field->setText(s.dbPath);
    database_.compact.field->setText(s.dbTempPath);
    thumbSize_.width->setText(s.thumbWidth);
    thumbSize_.height->setText(s.thumbHeight);
    caption_.items[0]->setChecked(s.showFileName);
    caption_.items[1]->setChecked(s.showFileDate);
    caption_.items[2]->setChecked(s.showFileSize);
    caption_.items[3]->setChecked(s.showPicSize);
    caption_.takenDate->setChecked(s.showTakenDate);
    caption_.thumbsOnOpen->setChecked(s.thumbsOnOpen);
    caption_.startInLastFolder->setChecked(s.startInLastFolder);
    caption_.otherKinds->setChecked(s.otherKinds);
    caption_.exifRotate->setChecked(s.exifRotate);
    caption_.applyProfile->setChecked(s.applyProfile);
    caption_.fitOnOpen->setChecked(s.fitOnOpen);
    showingRecord_ = false;
    // Setting a text that the field already holds sends no textChanged, so the sample is fitted
    // here in any case.
    thumbSize_.FitSample();
}

// ShowRecord has to come before Activated, which copies the thumbnail size and the gaps from the
// fields it fills. The main window stays disabled until CloseCommand or CloseBox enables it.
void SetteiForm::Open()
{
    ShowRecord();
    parts_.Window()->setEnabled(false);
    // A dialog of a disabled window is disabled with it unless told otherwise.
    setEnabled(true);
    show();
    raise();
    activateWindow();
    Activated();
}

// The hidden applied fields take what the visible ones hold at this moment. CloseCommand puts the
// thumbnail size back from them, ApplyThumbSize and ApplyGaps do so when they refuse an input.
void SetteiForm::Activated()
{
    slide_.background.Paint();
    list_.cellColour.Paint();
    list_.listColour.Paint();
    thumbSize_.appliedWidth->setText(thumbSize_.width->text());
    thumbSize_.appliedHeight->setText(thumbSize_.height->text());
    list_.appliedGap[0]->setText(list_.gap[0]->text());
    list_.appliedGap[1]->setText(list_.gap[1]->text());
}

// The main window is enabled before the dialog hides, so that it can take the activation. Putting
// the size back also corrects the record through the textChanged handlers: with 80 applied and 100
// typed, thumbWidth was 100 since the typing and is 80 again after this.
void SetteiForm::CloseCommand()
{
    parts_.Window()->setEnabled(true);
    // An unapplied thumbnail size is dropped; the gap fields stay as they are.
    thumbSize_.width->setText(thumbSize_.appliedWidth->text());
    thumbSize_.height->setText(thumbSize_.appliedHeight->text());
    hide();
}

// The way out for the close box and for reject. Unlike CloseCommand it does not touch the
// thumbnail size, so a typed size stays in the fields and in the record.
void SetteiForm::CloseBox()
{
    parts_.Window()->setEnabled(true);
    hide();
}

// The base class is not called, as CloseBox has done the hiding. Accepting the event only closes
// the window; the dialog object lives on for the next Open.
void SetteiForm::closeEvent(QCloseEvent* event)
{
    CloseBox();
    event->accept();
}

// Escape arrives here. The base version would hide the dialog and leave the main window disabled.
void SetteiForm::reject()
{
    CloseBox();
}

// Only watches: the event always goes on to the base class, so the field still gets its focus. The
// comparison with the two fields is what makes the cast to QLineEdit valid.
bool SetteiForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn &&
        (watched == database_.database.field || watched == database_.compact.field))
        remembered_ = static_cast<QLineEdit*>(watched)->text();
    return QDialog::eventFilter(watched, event);
}

// Stores the corrected text and shows it if it differs from the typed one. That setText calls this
// method again through textChanged; the nesting ends once the correction returns its input
// unchanged. Writing the field only on a difference also leaves the cursor alone while valid text
// is typed.
void SetteiForm::MinutesChanged(QLineEdit* field, QString& option)
{
    if (showingRecord_)
        return;
    const QString corrected = CorrectMinutesText(field->text());
    option = corrected;
    if (corrected != field->text())
        field->setText(corrected);
}

// Works as MinutesChanged does, with the rule for seconds.
void SetteiForm::SecondsChanged(QLineEdit* field, QString& option)
{
    if (showingRecord_)
        return;
    const QString corrected = CorrectSecondsText(field->text());
    option = corrected;
    if (corrected != field->text())
        field->setText(corrected);
}

void SetteiForm::BrowseFolder(QLineEdit* field, const QString& caption, const QString& instruction)
{
    ChooserRequest request;
    request.caption = caption;
    request.label2 = instruction;
    // First and only entry, so the chooser becomes a dialog of this one while it waits, and this
    // dialog takes no input meanwhile.
    request.disable = {this};
    const std::optional<QString> chosen = ChooseFolder(request);
    if (chosen) {
        QString folder = *chosen;
        // The answer may come with or without a final slash: "/data/db" becomes "/data/db/", while
        // the root "/" stays as it is.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // Used only once its "設定" button applies it.
        field->setText(folder);
    }
    // Reached with and without an answer; a cancelled choice has left the field untouched.
    setEnabled(true);
    // Back from another window of the program: the dialog is active again.
    Activated();
}

// The catalog decides which text the field shows afterwards, and setting it updates dbPath through
// textChanged. When no figures come back, the labels keep those they had.
void SetteiForm::ApplyDatabaseFolder()
{
    FolderField& f = database_.database;
    const auto result = catalog_.ApplyDatabaseFolder(f.field->text(), remembered_);
    f.field->setText(result.boxText);
    if (result.figuresShown) {
        f.heads->setText(Lines(result.figures.heads));
        f.values->setText(Lines(result.figures.values));
    }
}

// As for the database folder, except that the catalog gets no earlier text to compare or return
// to.
void SetteiForm::ApplyCompactFolder()
{
    FolderField& f = database_.compact;
    const auto result = catalog_.ApplyCompactFolder(f.field->text());
    f.field->setText(result.boxText);
    if (result.figuresShown) {
        f.heads->setText(Lines(result.figures.heads));
        f.values->setText(Lines(result.figures.values));
    }
}
