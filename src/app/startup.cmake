# Connecting by itself after start waits for a network.
list(APPEND VEYRA_SOURCES
    app/network_ready.h app/network_ready.cpp
)
