list(APPEND VEYRA_SOURCES
    data/fake_menu.h data/fake_menu.cpp
)
