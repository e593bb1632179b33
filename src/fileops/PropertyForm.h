#pragma once

#include "browse/FolderListing.h"
#include "codecs/CameraRecord.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The properties window of one file: its thumbnail, name, place, size,
// times, picture size and attribute boxes. Stays on top; destroyed when
// closed. "OK" writes what these file systems hold of the attributes: the
// read-only box (the owner's write permission). Hidden is a fact of the name
// and shows greyed; archive and system do not exist here and show greyed,
// not ticked. Below the file facts, a picture that records how it was taken
// shows that record; the window grows by the part's height only then.
class PropertyForm : public QDialog
{
    Q_OBJECT
public:
    // Outer size in twips.
    static constexpr int kWidth = 5265;
    static constexpr int kHeight = 5235;

    PropertyForm(double twipsPerPixelX, double twipsPerPixelY, QWidget* parent = nullptr);

    // Fills the window for entry of folder (ending in '/') and shows it on
    // top. False, with the message shown and the window closed, when the
    // file cannot be looked at (gone since the listing).
    bool ShowFile(const ListingEntry& entry, const QString& folder, const QImage& thumbnail);

    // The position its creation gives it: centred across, its top at a third
    // of the free height of a screen of that size (pixels).
    static QPoint PlaceOn(const QSize& screen, const QSize& window);

    QLabel* Label(const char* name) const;
    QCheckBox* Check(int n) const { return checks_[n - 1]; }
    QPushButton* Command1() const { return ok_; }
    QPushButton* Command2() const { return cancel_; }
    // The camera's record, one row a line: heading, value. Hidden when the
    // file records none.
    QTableWidget* Record() const { return record_; }

    // Shows record below the file facts; an empty one hides the part.
    void ShowRecord(const CameraRecord& record);

    // Size text "###,###" + " ﾊﾞｲﾄ", picture size "w w x h h ﾋﾟｸｾﾙ".
    static QString SizeText(qint64 bytes);
    static QString PictureSizeText(int width, int height);

private:
    void Ok();

    QString path_;
    QCheckBox* checks_[4] = {};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* recordHeading_ = nullptr;
    QTableWidget* record_ = nullptr;
    QSize baseSize_;
};
