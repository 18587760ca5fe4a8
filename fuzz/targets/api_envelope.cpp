// An answer of the panel: "<status> <content type>" on the first line, the
// body after it. Exercises the charset decoding, the envelope unwrapping and
// the ApiException derived from a failure.
#include "api/api_client.h"
#include "api/api_exception.h"
#include "fuzz_support.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray head = lineEnd < 0 ? input : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
    const qsizetype space = head.indexOf(' ');
    // Any int the transport could hand over, odd ones included.
    const int status = (space < 0 ? head : head.left(space)).toInt();
    const QByteArray contentType = space < 0 ? QByteArray() : head.mid(space + 1);

    try {
        const nlohmann::ordered_json value = ApiClient::_decodeResponse(status, contentType, body);
        FUZZ_REQUIRE(status >= 200 && status <= 299);
        (void)value.dump(); // what a repository reads must be a complete value
    } catch (const ApiException &error) {
        FUZZ_REQUIRE(!error.message().isEmpty());
        FUZZ_REQUIRE(!error.code().isEmpty());
        FUZZ_REQUIRE(error.statusCode() == status);
        (void)error.isUnauthorized();
        FUZZ_REQUIRE(ApiException::userMessage(std::make_exception_ptr(error), QString()) == error.message());
    }

    // The same bytes as a failed answer's body, and as a decoded envelope.
    const QString text = QString::fromUtf8(body);
    const ApiException fromBody = ApiException::fromBody(text, status);
    FUZZ_REQUIRE(!fromBody.code().isEmpty());
    // Text that is no envelope is shown as a short message at most.
    const std::string trimmed = text.trimmed().toStdString();
    if (!nlohmann::ordered_json::parse(trimmed, nullptr, false).is_object())
        FUZZ_REQUIRE(fromBody.message().size() <= 200);
    const auto parsed = nlohmann::ordered_json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (parsed.is_object()) {
        const ApiException fromEnvelope = ApiException::fromEnvelope(parsed, status);
        FUZZ_REQUIRE(!fromEnvelope.message().isEmpty());
        if (const auto code = parsed.find("code"); code != parsed.end())
            (void)ApiException::isSuccessCode(*code);
    }
    return 0;
}
