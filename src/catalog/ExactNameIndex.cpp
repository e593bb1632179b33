#include "catalog/ExactNameIndex.h"

#include <QHashFunctions>
#include <QVarLengthArray>

namespace {

quint32 HashOf(QStringView name)
{
    const size_t h = qHash(name, size_t(0));
    return quint32(h ^ (h >> 32));
}

} // namespace

void ExactNameIndex::Build(int count)
{
    size_t capacity = 16;
    while (capacity < size_t(count) * 2)
        capacity *= 2;
    slots_.assign(capacity, Slot());
    mask_ = capacity - 1;
    starts_.clear();
    starts_.reserve(size_t(count) + 1);
    starts_.push_back(0);
    text_.clear();
    text_.reserve(size_t(count) * 16);
}

void ExactNameIndex::Insert(int i, QStringView name)
{
    text_.insert(text_.end(), name.utf16(), name.utf16() + name.size());
    starts_.push_back(quint32(text_.size()));
    const quint32 hash = HashOf(name);
    for (size_t s = hash & mask_;; s = (s + 1) & mask_) {
        Slot& slot = slots_[s];
        if (slot.entry < 0) {
            slot = {hash, i};
            return;
        }
        if (slot.hash == hash && NameOf(slot.entry) == name)
            return; // the first of equal names stays
    }
}

int ExactNameIndex::Find(QStringView name) const
{
    const quint32 hash = HashOf(name);
    for (size_t s = hash & mask_;; s = (s + 1) & mask_) {
        const Slot& slot = slots_[s];
        if (slot.entry < 0)
            return -1;
        if (slot.hash == hash && NameOf(slot.entry) == name)
            return slot.entry;
    }
}

int ExactNameIndex::FindUtf8(QByteArrayView name) const
{
    QVarLengthArray<char16_t, 256> wide(name.size());
    for (qsizetype k = 0; k < name.size(); ++k) {
        const auto byte = static_cast<unsigned char>(name[k]);
        if (byte >= 0x80)
            return Find(QString::fromUtf8(name));
        wide[k] = char16_t(byte);
    }
    return Find(QStringView(wide.constData(), wide.size()));
}
