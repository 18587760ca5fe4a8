list(APPEND VEYRA_SOURCES
    util/detached.h
    util/json_nesting.h
    util/external_links.h util/external_links.cpp
    util/format.h util/format.cpp
)
# Time limits on awaited work and waiting for a signal (the state file uses them too).
list(APPEND VEYRA_STORE_SOURCES util/timeout.h util/next_emission.h)
