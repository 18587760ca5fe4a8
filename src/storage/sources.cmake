list(APPEND VEYRA_SOURCES
    storage/key_value_store.h
    storage/storage_error.h
)
