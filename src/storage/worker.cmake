# File work of the state file off the UI thread.
list(APPEND VEYRA_STORE_SOURCES
    storage/storage_worker.h storage/storage_worker.cpp
)
