// The grid driven from the keyboard in a large folder (100,000 files unless a
// count is given): the time one key press takes from the event to the
// repainted visible area, for a plain move (which selects the cell alone),
// a Shift move (which selects a range), PageDown, End and a typed letter
// that looks through the names. Prints medians; asserts nothing.
//   build/bench/bench_gridkeys [count] [rounds]
#include "browse/FolderListing.h"
#include "browse/ThumbnailGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool MakeFolder(const QString& folder, int count)
{
    for (int k = 0; k < count; ++k) {
        QFile f(folder + QStringLiteral("Photo_%1.jpg").arg(k, 6, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return false;
    }
    // One name the typed letter finds only at the end.
    QFile last(folder + QStringLiteral("zz_last.jpg"));
    return last.open(QIODevice::WriteOnly);
}

// Milliseconds from the key press to the painted area.
double Press(QApplication& app, QWidget* area, Qt::Key key, Qt::KeyboardModifiers mods,
             const QString& text = {})
{
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(area, &press);
    area->repaint();
    app.processEvents();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    if (!MakeFolder(folder, count)) {
        out << "could not make the folder\n";
        return 1;
    }
    FolderListing listing;
    ListFolderFiles(listing, folder);
    SortListing(listing, SortKey::Name, SortOrder::Ascending);
    ThumbnailGrid grid;
    GridStyle style;
    style.frameWidth = 1200;
    style.frameHeight = 1200;
    style.captionWidth = 1455;
    style.captionHeight = 270;
    style.cellGapX = 300;
    style.cellGapY = 300;
    grid.SetStyle(style);
    grid.SetListing(&listing);
    grid.resize(1200, 800);
    grid.show();
    grid.LoadGridCells();
    grid.LayoutGrid();
    QWidget* area = grid.VisibleArea();
    area->setFocus();
    app.processEvents();

    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
    };
    const std::vector<Case> cases = {
        {"Right (selects the cell alone)", Qt::Key_Right, Qt::NoModifier, {}},
        {"Shift+Right (selects a range)", Qt::Key_Right, Qt::ShiftModifier, {}},
        {"PageDown", Qt::Key_PageDown, Qt::NoModifier, {}},
        {"typed z (looks through every name)", Qt::Key_Z, Qt::NoModifier, QStringLiteral("z")},
    };
    out << listing.Count() << " cells, " << grid.Layout().rows << " rows, " << rounds << " rounds\n";
    for (const Case& c : cases) {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) {
            // From the first cell each time, so every round does the same work.
            Press(app, area, Qt::Key_Home, Qt::NoModifier);
            if (c.text.isEmpty())
                times.push_back(Press(app, area, c.key, c.mods));
            else
                times.push_back(Press(app, area, c.key, c.mods, c.text));
            // A typed name starts over after a move.
            Press(app, area, Qt::Key_Home, Qt::NoModifier);
        }
        out << c.name << ": median " << Median(times) << " ms, max "
            << *std::max_element(times.begin(), times.end()) << " ms\n";
    }
    std::vector<double> ends;
    for (int r = 0; r < rounds; ++r) {
        Press(app, area, Qt::Key_Home, Qt::NoModifier);
        ends.push_back(Press(app, area, Qt::Key_End, Qt::NoModifier));
    }
    out << "End (pages to the last column): median " << Median(ends) << " ms\n";
    return 0;
}
