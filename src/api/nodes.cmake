list(APPEND VEYRA_SOURCES
    api/node_repository.h api/node_repository.cpp
)
