list(APPEND VEYRA_STORE_SOURCES theme/app_theme_id.h theme/theme_preferences.h theme/theme_preferences.cpp)
list(APPEND VEYRA_SOURCES
    theme/app_theme_id.h
    theme/app_palette.h theme/app_palette.cpp
    theme/app_colors.h theme/app_colors.cpp
    theme/app_theme.h theme/app_theme.cpp
)
