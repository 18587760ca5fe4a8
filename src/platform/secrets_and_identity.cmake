# Data protection for the state file, private file modes and the device id.
list(APPEND VEYRA_STORE_SOURCES
    platform/secret_sealer.h
    platform/private_files.h
    platform/folder_lock.h
)
if(WIN32)
    list(APPEND VEYRA_STORE_SOURCES
        platform/win/windows_dpapi.h platform/win/windows_dpapi.cpp
        platform/win/dpapi_data_protection.cpp
        platform/win/private_files_win.cpp
        platform/win/folder_lock_win.cpp
    )
else()
    list(APPEND VEYRA_STORE_SOURCES
        platform/posix/sodium_data_protection.cpp
        platform/posix/private_files_posix.cpp
        platform/posix/folder_lock_posix.cpp
    )
endif()

list(APPEND VEYRA_STORE_SOURCES
    platform/device_identity.h
    platform/device_id_parsing.h platform/device_id_parsing.cpp
)
if(WIN32)
    list(APPEND VEYRA_STORE_SOURCES platform/win/device_identity_win.cpp)
else()
    list(APPEND VEYRA_STORE_SOURCES platform/posix/device_identity_posix.cpp)
endif()
