list(APPEND VEYRA_SOURCES
    models/user_profile.h models/user_profile.cpp
)
