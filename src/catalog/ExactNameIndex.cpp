#include "catalog/ExactNameIndex.h"

#include <QHashFunctions>
#include <QVarLengthArray>

namespace {

quint32 HashOf(QStringView name)
{
    const size_t h = qHash(name, size_t(0));
    return quint32(h ^ (h >> 32));
}

bool SameAscii(QStringView name, QByteArrayView ascii)
{
    if (name.size() != ascii.size())
        return false;
    for (qsizetype k = 0; k < name.size(); ++k)
        if (name[k].unicode() != char16_t(static_cast<unsigned char>(ascii[k])))
            return false;
    return true;
}

} // namespace

ExactNameIndex::ExactNameIndex(int count, std::function<QStringView(int)> names)
    : names_(std::move(names)), count_(std::max(0, count))
{
}

void ExactNameIndex::Build()
{
    built_ = true;
    size_t capacity = 16;
    while (capacity < size_t(count_) * 2)
        capacity *= 2;
    slots_.assign(capacity, Slot());
    mask_ = capacity - 1;
    starts_.reserve(size_t(count_) + 1);
    starts_.push_back(0);
    text_.reserve(size_t(count_) * 16);
    for (int i = 0; i < count_; ++i)
        Insert(i, names_(i));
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

int ExactNameIndex::Find(QStringView name)
{
    if (!built_)
        Build();
    const quint32 hash = HashOf(name);
    for (size_t s = hash & mask_;; s = (s + 1) & mask_) {
        const Slot& slot = slots_[s];
        if (slot.entry < 0)
            return -1;
        if (slot.hash == hash && NameOf(slot.entry) == name) {
            next_ = slot.entry + 1;
            return slot.entry;
        }
    }
}

int ExactNameIndex::FindUtf8(QByteArrayView name)
{
    QVarLengthArray<char16_t, 256> wide(name.size());
    for (qsizetype k = 0; k < name.size(); ++k) {
        const auto byte = static_cast<unsigned char>(name[k]);
        if (byte >= 0x80)
            return Find(QString::fromUtf8(name));
        wide[k] = char16_t(byte);
    }
    // A name of plain ASCII is decoded from its bytes alone, and bytes that
    // are not UTF-8 never decode to ASCII, so in one folder's names no other
    // entry has it: the entry after the last one found is taken as soon as
    // it matches.
    if (next_ < count_ && SameAscii(names_(next_), name))
        return next_++;
    return Find(QStringView(wide.constData(), wide.size()));
}
