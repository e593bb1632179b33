#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

// Finds a listing entry by its exact name (a.jpg and A.jpg are two names)
// in constant time. Built once over the names, then asked once per catalog
// row. The names are copied into one block and each slot keeps its name's
// hash, so a look-up reads little memory beyond the one name it compares.
class ExactNameIndex
{
public:
    // names(i) gives the name of entry i, for i from 0 to count - 1. Of equal
    // names, the first is found.
    template <typename NameOf> ExactNameIndex(int count, NameOf&& names)
    {
        Build(count);
        for (int i = 0; i < count; ++i)
            Insert(i, names(i));
    }

    // The entry named exactly name, or -1.
    int Find(QStringView name) const;
    // The same for a name given as UTF-8 bytes; no text is made for a name
    // of plain ASCII.
    int FindUtf8(QByteArrayView name) const;

private:
    struct Slot
    {
        quint32 hash = 0;
        qint32 entry = -1; // -1: empty
    };
    void Build(int count);
    void Insert(int i, QStringView name);
    QStringView NameOf(int entry) const
    {
        const size_t from = starts_[size_t(entry)];
        return QStringView(text_.data() + from, qsizetype(starts_[size_t(entry) + 1] - from));
    }

    std::vector<Slot> slots_;
    std::vector<char16_t> text_;  // every name, one after another
    std::vector<quint32> starts_; // where entry i's name begins; one more at the end
    size_t mask_ = 0;
};
