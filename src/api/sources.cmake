# The panel's base URLs and the invite code are build settings: the operator's
# hosts go here (a ;-list, at most five are used). For development and tests the
# environment variable VEYRA_API_BASE_URLS (comma-separated) replaces the list.
set(VEYRA_API_BASE_URLS
    "https://panel1.orlivo.example;https://panel2.orlivo.example;https://panel3.orlivo.example;https://panel4.orlivo.example;https://panel5.orlivo.example"
    CACHE STRING "Panel base URLs built into the client (;-separated)")
# The built-in hosts carry the login: https only (a development build may still
# point VEYRA_API_BASE_URLS at a plain http stand-in).
foreach(_veyra_url IN LISTS VEYRA_API_BASE_URLS)
    string(TOLOWER "${_veyra_url}" _veyra_url_lower)
    if(NOT _veyra_url_lower MATCHES "^https://[^/]")
        message(FATAL_ERROR "VEYRA_API_BASE_URLS: built-in panel base URLs must be https://, not '${_veyra_url}'")
    endif()
endforeach()
set(VEYRA_INVITE_CODE "" CACHE STRING "Invite code used for every registration instead of a typed one (empty: the user types one)")
# A development build lets VEYRA_API_BASE_URLS replace the built-in hosts; a
# release build (the package) ignores it, so nothing in a user's environment can
# send their login to another host. A build with the stand-ins is a development build.
option(VEYRA_DEV_OVERRIDES "Honour development overrides such as VEYRA_API_BASE_URLS (OFF for releases)" ${VEYRA_BUILD_TOOLS})
if(VEYRA_DEV_OVERRIDES)
    set(VEYRA_DEV_OVERRIDES_VALUE 1)
else()
    set(VEYRA_DEV_OVERRIDES_VALUE 0)
endif()

function(_veyra_c_string_literal value out)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()
list(JOIN VEYRA_API_BASE_URLS "," _veyra_api_base_urls_text)
_veyra_c_string_literal("${_veyra_api_base_urls_text}" VEYRA_API_BASE_URLS_LITERAL)
_veyra_c_string_literal("${VEYRA_INVITE_CODE}" VEYRA_INVITE_CODE_LITERAL)
configure_file(${CMAKE_CURRENT_LIST_DIR}/api_build_config.h.in ${CMAKE_BINARY_DIR}/generated/api_build_config.h @ONLY)

# The kept login lives with the state file.
list(APPEND VEYRA_STORE_SOURCES api/token_store.h api/token_store.cpp)
list(APPEND VEYRA_SOURCES
    api/json_text.h
    api/api_exception.h api/api_exception.cpp
    api/api_config.h api/api_config.cpp
    api/api_client.h api/api_client.cpp api/api_client_decode.cpp
    api/auth_repository.h api/auth_repository.cpp
    api/user_repository.h api/user_repository.cpp
)
