list(APPEND VEYRA_SOURCES
    theme/app_theme_id.h
)
