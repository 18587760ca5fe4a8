# Tickets and the invite programme.
list(APPEND VEYRA_SOURCES
    models/ticket_item.h models/ticket_item.cpp
    models/invite_data.h models/invite_data.cpp
)
