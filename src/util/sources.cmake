list(APPEND VEYRA_SOURCES
    util/detached.h
    util/timeout.h
    util/json_nesting.h
    util/external_links.h util/external_links.cpp
    util/format.h util/format.cpp
)
