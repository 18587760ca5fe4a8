// The core's "/debug/vars" document.
#include "fuzz_support.h"
#include "services/core_metrics.h"

// Feeds raw bytes straight to the counter parser, without copying; only a crash counts as a
// failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)parseTrafficCounters(body);
    return 0;
}
