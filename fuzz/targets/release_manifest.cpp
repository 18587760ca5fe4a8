// The release manifest beside the bundled core.
#include "fuzz_support.h"
#include "services/release_manifest.h"

// Requires an accepted manifest to be an object and a core hash found in it to have no surrounding
// whitespace.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // fromRawData copies nothing, so content is valid only while data is.
    const QByteArray content = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto manifest = ReleaseManifest::parse(content);
    if (!manifest)
        return 0;
    FUZZ_REQUIRE(manifest->is_object());
    for (const char *name : {"orlivo-core", "orlivo-core.exe"}) {
        if (const auto hash = ReleaseManifest::coreSha256(*manifest, QLatin1String(name)))
            FUZZ_REQUIRE(*hash == hash->trimmed());
    }
    return 0;
}
