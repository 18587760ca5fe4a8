list(APPEND VEYRA_STORE_SOURCES
    storage/key_value_store.h
    storage/storage_error.h
    storage/data_protection.h storage/data_protection.cpp
    storage/file_write_queue.h storage/file_write_queue.cpp
    storage/windows_file_key_value_store.h storage/windows_file_key_value_store.cpp
)
