// The core's output as it arrives: each chunk starts with one control byte
// (low bit: the stream; next bit: flush that stream afterwards; the rest: the
// chunk's length), followed by the chunk's bytes.
#include "fuzz_support.h"
#include "services/core_output_tail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CoreOutputTail tail;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t control = data[at++];
        const auto stream = (control & 1) ? CoreOutputTail::Stream::Stderr : CoreOutputTail::Stream::Stdout;
        const std::size_t length = std::min<std::size_t>(control >> 2, size - at);
        tail.append(stream, QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(length)));
        at += length;
        if (control & 2)
            tail.flush(stream);
        FUZZ_REQUIRE(tail.lines().size() <= CoreOutputTail::kKeptLines);
    }
    tail.flush(CoreOutputTail::Stream::Stdout);
    tail.flush(CoreOutputTail::Stream::Stderr);
    FUZZ_REQUIRE(tail.lines().size() <= CoreOutputTail::kKeptLines);
    for (const QString &line : tail.lines())
        FUZZ_REQUIRE(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
    FUZZ_REQUIRE(tail.lines().isEmpty() == tail.formatted().isEmpty());
    tail.clear();
    FUZZ_REQUIRE(tail.lines().isEmpty());
    return 0;
}
