// libFuzzer entry for the camera's record (codecs/CameraRecord.h): the input
// is the first bytes of a file of any kind, as the properties window reads
// them; the profile-name reader gets it too as if it were a profile.
#include "codecs/CameraRecord.h"
#include "codecs/ProfileName.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CameraRecord record = CameraRecordOf(bytes);
    size_t chars = 0;
    for (const auto& line : record.lines)
        chars += size_t(line.heading.size() + line.value.size());
    (void)chars;
    (void)ProfileDescription(bytes);
    return 0;
}
