# Writes the release manifest the client verifies the core against.
# cmake -DCORE_FILE=<core executable> -DMANIFEST_FILE=<manifest path>
#       -DCORE_VERSION=<text> -P write_release_manifest.cmake
foreach(required CORE_FILE MANIFEST_FILE CORE_VERSION)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "write_release_manifest.cmake needs -D${required}=...")
    endif()
endforeach()

file(SHA256 "${CORE_FILE}" core_sha256)
# The file key is the executable's own name: orlivo-core here, orlivo-core.exe on Windows.
get_filename_component(core_name "${CORE_FILE}" NAME)

set(manifest "{
  \"core\": {
    \"sha256\": \"${core_sha256}\",
    \"version\": \"${CORE_VERSION}\"
  },
  \"files\": {
    \"${core_name}\": \"${core_sha256}\"
  }
}
")
# Replace in one step so that a client reading it never sees half a file.
file(WRITE "${MANIFEST_FILE}.tmp" "${manifest}")
file(RENAME "${MANIFEST_FILE}.tmp" "${MANIFEST_FILE}")
