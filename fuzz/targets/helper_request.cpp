// A request line as a local client sends it to the system helper: split into
// lines the way the helper reads its socket, and the fields of a start read
// strictly. What is accepted must render and survive the round trip.
#include "fuzz_support.h"
#include "services/core_config_builder.h"
#include "services/core_outbound_fields.h"
#include "services/helper_protocol.h"
#include "util/json_nesting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    HelperProtocol::LineReader reader;
    // Two chunks, as a socket may deliver them.
    const std::size_t half = size / 2;
    reader.append(QByteArray(reinterpret_cast<const char *>(data), qsizetype(half)));
    reader.append(QByteArray(reinterpret_cast<const char *>(data + half), qsizetype(size - half)));
    while (const std::optional<QByteArray> line = reader.next()) {
        FUZZ_REQUIRE(line->size() <= HelperProtocol::kMaxLineBytes);
        FUZZ_REQUIRE(!line->contains('\n'));
        const nlohmann::ordered_json request = parseJsonLimitingNesting(line->toStdString(), 8);
        const nlohmann::ordered_json &fields = request.is_object() && request.contains("fields") ? request["fields"] : request;
        try {
            const CoreOutboundFields accepted = CoreOutboundFields::fromJson(fields);
            FUZZ_REQUIRE(CoreOutboundFields::fromJson(accepted.toJson()) == accepted);
            FUZZ_REQUIRE(!CoreConfigBuilder().render(accepted).isEmpty());
        } catch (const CoreFieldError &) {
        }
    }
    return 0;
}
