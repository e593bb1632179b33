/*
 * Runs the search dialog: it lays out the controls, turns their contents into criteria, and lists
 * what a catalog or disk search finds. Both searches take the same path: MakeCriteria,
 * BeginSearch, the search itself with a sink that calls Take and KeepGoing, then EndSearch. The
 * search runs inside the click handler, and KeepGoing lets the event loop in, so other clicks
 * arrive while it works. Stop and close therefore only clear searchRunning_, which the search sees
 * at its next KeepGoing, while busy_ stays set until EndSearch and keeps a second search from
 * starting inside the first.
 */
#include "search/FindForm.h"

#include "app/LongOperation.h"
#include "app/PanelBar.h"
#include "platform/AccessibleName.h"
#include "platform/Error.h"
#include "platform/Prompter.h"
#include "platform/WalkBounds.h"
#include "search/SearchCriteria.h"
#include "search/SearchResults.h"
#include "search/Searches.h"
#include "settings/SelectDir.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeView>

#include <cmath>

namespace {

// The dialog's size in twips, like the positions in BuildControls; at 15 twips per pixel it is 634
// by 412 pixels.
constexpr double kDesignWidth = 9510;
constexpr double kDesignHeight = 6180;
// The event loop runs at least this often while a search works, and the
// list takes its new finds at least this often.
constexpr qint64 kYieldMs = 15;
constexpr qint64 kFlushMs = 100;

const QString kDone = QStringLiteral("完了！");

} // namespace

FindForm::FindForm(FindContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(std::move(context))
{
    NameForBus(this, QStringLiteral("FindForm"));
    setWindowTitle(QStringLiteral("検索"));
    // The controls must exist first: Load fills them and EnableSearchButtons reaches into
    // command_.
    BuildControls();
    Load();
    // Without a guard the buttons stay enabled throughout, and busy_ alone turns away a second
    // search.
    if (context_.longOps) {
        connect(context_.longOps, &LongOperations::started, this, &FindForm::EnableSearchButtons);
        connect(context_.longOps, &LongOperations::finished, this, &FindForm::EnableSearchButtons);
        EnableSearchButtons();
    }
}

void FindForm::EnableSearchButtons()
{
    const bool free = !context_.longOps || !context_.longOps->Running();
    command_[0]->setEnabled(free);
    command_[4]->setEnabled(free);
}

// Defined here, where LongOperation is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
FindForm::~FindForm() = default;

void FindForm::BuildControls()
{
    const double tpx = context_.tpx, tpy = context_.tpy;
    // Places w at a design position in twips inside its parent.
    const auto at = [tpx, tpy](QWidget* w, double left, double top, double width, double height) {
        // Each value is rounded on its own: the list's left of 105 and width of 9300 twips become
        // 7 and 620 pixels at 15 twips per pixel.
        w->setGeometry(int(std::lround(left / tpx)), int(std::lround(top / tpy)),
                       int(std::lround(width / tpx)), int(std::lround(height / tpy)));
    };
    const auto label = [&](QWidget* parent, const QString& name, const QString& caption) {
        auto* l = Named(new QLabel(caption, parent), name);
        return l;
    };
    const auto box = [&](QWidget* parent, const QString& name) { return Named(new QLineEdit(parent), name); };
    // A greyed box takes the dialog's own colour.
    QPalette boxPalette = palette();
    boxPalette.setColor(QPalette::Disabled, QPalette::Base, boxPalette.color(QPalette::Window));

    frame1_ = Named(new QGroupBox(QStringLiteral("検索条件"), this), QStringLiteral("Frame1"));
    at(frame1_, 105, 60, 6240, 3300);
    at(label(frame1_, QStringLiteral("Label1"), QStringLiteral("名前")), 150, 330, 900, 255);
    text1_ = box(frame1_, QStringLiteral("Text1"));
    at(text1_, 1200, 270, 3100, 330);
    check1_[0] = Named(new QCheckBox(QStringLiteral("検索条件とする"), frame1_), QStringLiteral("Check1(0)"));
    at(check1_[0], 4450, 300, 1700, 270);

    at(label(frame1_, QStringLiteral("Label5"), QStringLiteral("ｻｲｽﾞ指定")), 150, 750, 1000, 255);
    text6_[0] = box(frame1_, QStringLiteral("Text6(0)"));
    at(text6_[0], 1200, 690, 750, 330);
    at(label(frame1_, QStringLiteral("Label6(0)"), QStringLiteral("＜")), 2000, 750, 250, 255);
    at(label(frame1_, QStringLiteral("Label8"), QStringLiteral("検索")), 2280, 750, 500, 255);
    at(label(frame1_, QStringLiteral("Label6(2)"), QStringLiteral("＜")), 2800, 750, 250, 255);
    text6_[1] = box(frame1_, QStringLiteral("Text6(1)"));
    at(text6_[1], 3070, 690, 750, 330);
    at(label(frame1_, QStringLiteral("Label6(1)"), QStringLiteral("KB")), 3870, 750, 400, 255);
    check1_[1] = Named(new QCheckBox(QStringLiteral("検索条件とする"), frame1_), QStringLiteral("Check1(1)"));
    at(check1_[1], 4450, 720, 1700, 270);

    at(label(frame1_, QStringLiteral("Label7"), QStringLiteral("日付指定")), 150, 1170, 1000, 255);
    option1_[0] =
        Named(new QRadioButton(QStringLiteral("全てのﾌｧｲﾙ"), frame1_), QStringLiteral("Option1(0)"));
    at(option1_[0], 1200, 1140, 1500, 270);
    option1_[1] = Named(new QRadioButton(QStringLiteral("一定期間内に作成または更新されたﾌｧｲﾙ"), frame1_),
                        QStringLiteral("Option1(1)"));
    at(option1_[1], 1200, 1440, 4950, 270);

    frame2_ = Named(new QGroupBox(QStringLiteral("期間指定"), frame1_), QStringLiteral("Frame2"));
    at(frame2_, 1200, 1780, 4950, 1420);
    // Radio buttons exclude each other within one parent, so these three in frame2_ form a group
    // apart from the two of option1_ in frame1_.
    option2_[0] = Named(new QRadioButton(QStringLiteral("日付指定"), frame2_), QStringLiteral("Option2(0)"));
    at(option2_[0], 120, 330, 1150, 270);
    text2_ = box(frame2_, QStringLiteral("Text2"));
    at(text2_, 1300, 300, 1500, 330);
    at(label(frame2_, QStringLiteral("Label2"), QStringLiteral("から")), 2870, 340, 450, 255);
    text3_ = box(frame2_, QStringLiteral("Text3"));
    at(text3_, 3350, 300, 1500, 330);
    option2_[1] = Named(new QRadioButton(QStringLiteral("過去"), frame2_), QStringLiteral("Option2(1)"));
    at(option2_[1], 120, 700, 1150, 270);
    text4_ = box(frame2_, QStringLiteral("Text4"));
    at(text4_, 1300, 670, 600, 330);
    // Set before textChanged is connected below, so this doesn't fill text9_; Load does that.
    text4_->setText(QStringLiteral("1"));
    at(label(frame2_, QStringLiteral("Label3"), QStringLiteral("か月間")), 1970, 710, 800, 255);
    option2_[2] = Named(new QRadioButton(QStringLiteral("過去"), frame2_), QStringLiteral("Option2(2)"));
    at(option2_[2], 120, 1050, 1150, 270);
    text5_ = box(frame2_, QStringLiteral("Text5"));
    at(text5_, 1300, 1020, 600, 330);
    text5_->setText(QStringLiteral("1"));
    at(label(frame2_, QStringLiteral("Label4"), QStringLiteral("日間")), 1970, 1060, 800, 255);
    // These are the four boxes that EnableDateInputs greys.
    for (QLineEdit* b : {text2_, text3_, text4_, text5_})
        b->setPalette(boxPalette);

    // Two boxes the user doesn't see: they hold the start dates worked out from the months in
    // text4_ and the days in text5_, and Inputs reads the dates from here.
    text9_ = box(this, QStringLiteral("Text9"));
    text9_->hide();
    text10_ = box(this, QStringLiteral("Text10"));
    text10_->hide();

    const char* const captions[6] = {"検索開始(ﾃﾞｰﾀﾍﾞｰｽ)", "終了", "閉じる", "クリア",
                                     "検索開始(ﾃﾞｨｽｸ)",    "参照"};
    // The index is one less than the number in the name: command_[4] is Command5, the disk search.
    for (int i = 0; i < 6; ++i)
        command_[i] = Named(new QPushButton(QString::fromUtf8(captions[i]), this),
                            QStringLiteral("Command%1").arg(i + 1));
    at(command_[0], 6500, 150, 2900, 420);  // catalog search
    at(command_[4], 6500, 640, 2900, 420);  // disk search
    at(command_[1], 6500, 1130, 1400, 420); // stop
    at(command_[2], 8000, 1130, 1400, 420); // close
    at(command_[3], 6500, 1620, 1400, 420); // clear
    at(label(this, QStringLiteral("Label9"), QStringLiteral("検索開始ﾌｫﾙﾀﾞ指定")), 6500, 2220, 2900, 255);
    text11_ = box(this, QStringLiteral("Text11"));
    at(text11_, 6500, 2520, 2150, 330);
    at(command_[5], 8700, 2500, 700, 370);

    results_ = new SearchResults(this);
    list_ = Named(new QTreeView(this), QStringLiteral("ListView1"));
    list_->setModel(results_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    // With equal heights the view needn't measure each row, which matters when a search lists many
    // files.
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setSectionsClickable(false);
    list_->header()->setStretchLastSection(false);
    // The top set here lasts: resizeEvent changes the list's left, width and height but reads its
    // y back.
    at(list_, 105, 3450, kDesignWidth - 210, 2300);

    statusBar_ = new PanelBar(QStringLiteral("StatusBar1"), 3, this);

    connect(command_[0], &QPushButton::clicked, this, &FindForm::Command1Click);
    connect(command_[1], &QPushButton::clicked, this, &FindForm::Command2Click);
    connect(command_[2], &QPushButton::clicked, this, &FindForm::Command3Click);
    connect(command_[3], &QPushButton::clicked, this, &FindForm::Command4Click);
    connect(command_[4], &QPushButton::clicked, this, &FindForm::Command5Click);
    connect(command_[5], &QPushButton::clicked, this, &FindForm::Command6Click);
    connect(text1_, &QLineEdit::returnPressed, this, &FindForm::Command1Click);
    // clicked comes from the user's click and not from setChecked, so Load calls the handlers
    // itself, and Option2Click can check option1_[1] without setting off Option1Click.
    for (int i = 0; i < 2; ++i)
        connect(option1_[i], &QRadioButton::clicked, this, &FindForm::Option1Click);
    for (int i = 0; i < 3; ++i)
        connect(option2_[i], &QRadioButton::clicked, this, [this, i] { Option2Click(i); });
    // Keeps the hidden start date in step with the typed number, counted back from the day of the
    // edit.
    connect(text4_, &QLineEdit::textChanged, this,
            [this] { text9_->setText(DateText(MonthsBack(context_.today(), text4_->text()))); });
    connect(text5_, &QLineEdit::textChanged, this,
            [this] { text10_->setText(DateText(DaysBack(context_.today(), text5_->text()))); });
}

// Puts the dialog in its starting state: all dates, today in both date boxes, and the name as a
// condition. It runs once, from the constructor, so later openings keep what the user entered.
void FindForm::Load()
{
    const QDate today = context_.today();
    text9_->setText(DateText(MonthsBack(today, text4_->text())));
    text10_->setText(DateText(DaysBack(today, text5_->text())));
    text2_->setText(DateText(today));
    text3_->setText(DateText(today));
    text11_->setText(context_.appFolder);
    // Selecting an option runs its click action.
    option2_[0]->setChecked(true);
    // The order matters: Option2Click also checks option1_[1], the limited period, so option1_[0]
    // has to be checked after it for the dialog to start with all dates and the date boxes greyed.
    Option2Click(0);
    option1_[0]->setChecked(true);
    Option1Click();
    check1_[0]->setChecked(true);

    const int w = int(std::lround(kDesignWidth / context_.tpx));
    const int h = int(std::lround(kDesignHeight / context_.tpy));
    resize(w, h);
    // Columns as parts of the list's width at load.
    const int listWidth = list_->width();
    QHeaderView* header = list_->header();
    // A list 620 pixels wide gives columns of 124, 206, 68 and 103 pixels. They are set only here,
    // so a later resize of the dialog leaves them alone.
    header->resizeSection(0, listWidth / 5);
    header->resizeSection(1, listWidth / 3);
    header->resizeSection(2, listWidth / 9);
    header->resizeSection(3, listWidth / 6);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Centred across, but with a third of the spare height above: a 412 pixel high dialog on a
        // 1080 pixel high screen starts 222 pixels down.
        move(s.x() + (s.width() - w) / 2, s.y() + (s.height() - h) / 3);
    }
}

void FindForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Takes the taller of the bar's own hint and a line of text plus 8 pixels, so a small hint
    // can't cut off the text.
    const int barHeight = qMax(statusBar_->sizeHint().height(), fontMetrics().height() + 8);
    statusBar_->setGeometry(0, height() - barHeight, width(), barHeight);
    const int third = width() / 3;
    statusBar_->SetPanelWidths({third / 2, third});
    const int margin = int(std::lround(105 / context_.tpx));
    const int listWidth = width() - 2 * margin;
    // The list fills the space from its fixed top down to the status bar.
    const int listHeight = height() - list_->y() - barHeight;
    // A size the dialog is too small for is left alone.
    if (listWidth > 0 && listHeight > 0)
        list_->setGeometry(margin, list_->y(), listWidth, listHeight);
}

void FindForm::closeEvent(QCloseEvent* event)
{
    // The close box closes as "閉じる" does: stopped and hidden, never destroyed.
    searchRunning_ = false;
    // The base class accepts the event, and the window is then hidden; Qt would delete it only
    // with WA_DeleteOnClose, which isn't set here.
    QWidget::closeEvent(event);
}

void FindForm::Option1Click()
{
    EnableDateInputs();
}

void FindForm::Option2Click(int)
{
    // Choosing a kind of period implies that the dates are limited, so the outer option follows
    // along.
    option1_[1]->setChecked(true);
    EnableDateInputs();
}

// A box is usable only when the limited period is on and its own option is chosen, so a change of
// either group has to end up here.
void FindForm::EnableDateInputs()
{
    const bool period = option1_[1]->isChecked();
    text2_->setEnabled(period && option2_[0]->isChecked());
    text3_->setEnabled(period && option2_[0]->isChecked());
    text4_->setEnabled(period && option2_[1]->isChecked());
    text5_->setEnabled(period && option2_[2]->isChecked());
}

SearchInputs FindForm::Inputs() const
{
    SearchInputs in;
    in.name = text1_->text();
    in.byName = check1_[0]->isChecked();
    in.lowerKb = text6_[0]->text();
    in.upperKb = text6_[1]->text();
    in.bySize = check1_[1]->isChecked();
    in.byDate = option1_[1]->isChecked();
    // 0 stands for the from and to dates, 1 for the months back, 2 for the days back. All the date
    // texts are passed on whatever the choice, greyed or not.
    in.period = option2_[1]->isChecked() ? 1 : option2_[2]->isChecked() ? 2 : 0;
    in.from = text2_->text();
    in.to = text3_->text();
    in.monthsStart = text9_->text();
    in.daysStart = text10_->text();
    return in;
}

bool FindForm::BeginSearch()
{
    if (context_.longOps) {
        // Its own stop button is "終了": the toolbar's stop button belongs
        // to the main window's work. The dialog stays usable meanwhile.
        LongOperation::Shape shape;
        // The operation is given no pointer of its own; the busy pointer is set below on this
        // dialog alone.
        shape.cursor = std::nullopt;
        operation_ = std::make_unique<LongOperation>(*context_.longOps, shape);
        // When the guard refuses, the object is dropped before any flag, pointer or timer is
        // touched, so the caller can return without EndSearch.
        if (!operation_->Started()) {
            operation_.reset();
            return false;
        }
    }
    // Two flags because they end at different times: a stop clears searchRunning_ at once, but
    // busy_ holds until the search has returned and EndSearch has run.
    busy_ = true;
    searchRunning_ = true;
    setCursor(Qt::BusyCursor);
    sinceYield_.start();
    sinceFlush_.start();
    return true;
}

void FindForm::EndSearch()
{
    // Finds taken since the last timed flush would otherwise stay unshown.
    results_->Flush();
    searchRunning_ = false;
    busy_ = false;
    unsetCursor();
    // The guard is let go last, when both flags are already clear.
    operation_.reset();
}

void FindForm::Take(FoundFile&& file)
{
    results_->Add(std::move(file));
    // The count includes finds that wait for the next Flush, so it can run ahead of the rows on
    // view.
    emit found(results_->Count());
}

bool FindForm::KeepGoing()
{
    // Asked after every row: the stop is looked at every time, the clock
    // only every 32nd (a row takes well under a microsecond to read).
    if (++sinceClock_ >= 32) {
        sinceClock_ = 0;
        if (sinceYield_.elapsed() >= kYieldMs) {
            // Tested only when a yield is due, and before the events run, so new rows can be
            // painted in the same pass. With yields exactly 15 ms apart the flush would come at
            // 105 ms.
            if (sinceFlush_.elapsed() >= kFlushMs) {
                results_->Flush();
                sinceFlush_.restart();
            }
            // The buttons' handlers run in here and may clear searchRunning_, which is why the
            // flag is read after this.
            QCoreApplication::processEvents();
            // Restarted after the events, so the time they took doesn't count towards the next
            // yield.
            sinceYield_.restart();
        }
    }
    // The program ending stops it too.
    return searchRunning_ && (!operation_ || operation_->KeepGoing());
}

void FindForm::ShowCount()
{
    statusBar_->SetText(2, QString::number(results_->Count()));
}

void FindForm::Command1Click()
{
    // Enter in Text1 too: not while any long operation runs.
    if (busy_ || (context_.longOps && context_.longOps->Running()))
        return;
    // Cleared ahead of the checks below, so a rejected date or a failed search doesn't leave the
    // last count and "完了！" standing.
    statusBar_->SetText(2, QString());
    statusBar_->SetText(3, QString());
    const std::optional<SearchCriteria> criteria =
        MakeCriteria(Inputs(), SearchKind::Catalog, context_.today());
    // No criteria means a date text couldn't be used; nothing has been started yet, so there is
    // nothing to undo.
    if (!criteria) {
        Prompt().Message(kBadDateText, Prompter::Icon::Exclamation);
        return;
    }
    if (!BeginSearch())
        return;
    const SearchSink sink{[this](FoundFile&& f) { Take(std::move(f)); },
                          WorkHooks{[this] { return KeepGoing(); }, {}, {}}};
    try {
        SearchCatalog(context_.catalogPath ? context_.catalogPath() : QString(), *criteria, sink);
    } catch (const TarnivoError& e) {
        // Ends the search before the message, so the guard and pointer aren't held while it is
        // open. Finds taken before the error stay in the list, and panel 3 stays empty.
        EndSearch();
        Prompt().Message(QStringLiteral("検索  ") + e.Description(), Prompter::Icon::Critical);
        return;
    }
    EndSearch();
    // The list isn't emptied when a search starts, so this counts earlier finds as well, until
    // "クリア" is pressed.
    ShowCount();
    statusBar_->SetText(3, kDone);
}

void FindForm::Command5Click()
{
    if (busy_ || (context_.longOps && context_.longOps->Running()))
        return;
    const std::optional<SearchCriteria> criteria = MakeCriteria(Inputs(), SearchKind::Disk, context_.today());
    if (!criteria) {
        Prompt().Message(kBadDateText, Prompter::Icon::Exclamation);
        return;
    }
    if (!BeginSearch())
        return;
    // The mayEnter step holds a reference to this object, so it must live until SearchFolder
    // returns.
    const WalkBounds bounds(text11_->text(), context_.roots ? context_.roots() : QStringList());
    DiskWalkSteps steps;
    steps.folderOpened = [this](const QString& folder) {
        statusBar_->SetText(3, QStringLiteral("検索中 -> ") + folder);
    };
    // The count is brought up to date after each folder rather than each find, and so needs no
    // ShowCount at the end.
    steps.folderDone = [this](const QString&) { ShowCount(); };
    steps.mayEnter = [&bounds](const QString& folder, quint64 device) {
        return bounds.MayEnter(folder, device);
    };
    const SearchSink sink{[this](FoundFile&& f) { Take(std::move(f)); },
                          WorkHooks{[this] { return KeepGoing(); }, {}, {}}};
    SearchFolder(text11_->text(), *criteria, sink, steps);
    EndSearch();
    statusBar_->SetText(3, kDone);
}

void FindForm::Command2Click()
{
    // Runs from the event loop inside KeepGoing, so the search is still on the stack; it ends
    // itself once KeepGoing answers false.
    searchRunning_ = false;
}

void FindForm::Command3Click()
{
    // Cleared before hiding, so the search doesn't go on behind a closed dialog.
    searchRunning_ = false;
    hide();
}

void FindForm::Command4Click()
{
    results_->Clear();
    statusBar_->SetText(2, QString());
    statusBar_->SetText(3, QString());
}

void FindForm::Command6Click()
{
    ChooserRequest request;
    request.caption = QStringLiteral("開始ﾌｫﾙﾀﾞ");
    request.label2 = QStringLiteral("開始ﾌｫﾙﾀﾞ を入力して下さい。");
    request.disable = {this};
    // The main window is optional in the context, so it joins the list only when there is one.
    if (context_.mainWindow)
        request.disable.append(context_.mainWindow);
    const std::optional<QString> folder = ChooseFolder(request);
    // No folder was chosen: the start folder stays as it was.
    if (!folder)
        return;
    // Keeps the rule that the start folder ends in a slash, as appFolder does: "/data" becomes
    // "/data/", while "/" stays as it is.
    text11_->setText(folder->endsWith(QLatin1Char('/')) ? *folder : *folder + QLatin1Char('/'));
}
