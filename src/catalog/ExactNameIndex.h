#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

// Finds a listing entry by its exact name (a.jpg and A.jpg are two names)
// in constant time, asked once per catalog row. The catalog hands a folder's
// rows in the byte order of their names, which is mostly the listing's own
// order, so the entry after the last one found is tried first; only when
// that fails is a hash of the names built. Its names are copied into one
// block and each slot keeps its name's hash, so a look-up reads little
// memory beyond the one name it compares.
class ExactNameIndex
{
public:
    // names(i) gives the name of entry i, for i from 0 to count - 1, and
    // stays valid while the index is asked: the names of one folder, in
    // which a name of plain ASCII is never there twice. Of other equal
    // names (bytes that are not UTF-8 decode alike), the first is found.
    ExactNameIndex(int count, std::function<QStringView(int)> names);

    // The entry named exactly name, or -1.
    int Find(QStringView name);
    // The same for a name given as UTF-8 bytes; no text is made for a name
    // of plain ASCII.
    int FindUtf8(QByteArrayView name);

private:
    struct Slot
    {
        quint32 hash = 0;
        qint32 entry = -1; // -1: empty
    };
    void Build();
    void Insert(int i, QStringView name);
    QStringView NameOf(int entry) const
    {
        const size_t from = starts_[size_t(entry)];
        return QStringView(text_.data() + from, qsizetype(starts_[size_t(entry) + 1] - from));
    }

    std::function<QStringView(int)> names_;
    int count_ = 0;
    int next_ = 0; // the entry after the last one found
    bool built_ = false;
    std::vector<Slot> slots_;
    std::vector<char16_t> text_;  // every name, one after another
    std::vector<quint32> starts_; // where entry i's name begins; one more at the end
    size_t mask_ = 0;
};
