list(APPEND VEYRA_SOURCES
    models/menu_item.h
)
