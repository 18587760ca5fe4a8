list(APPEND VEYRA_SOURCES
    util/geo_helpers.h util/geo_helpers.cpp
)
