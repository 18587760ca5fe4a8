# Support tickets and the invite programme.
list(APPEND VEYRA_SOURCES
    api/ticket_repository.h api/ticket_repository.cpp
    api/invite_repository.h api/invite_repository.cpp
)
