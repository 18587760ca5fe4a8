list(APPEND VEYRA_SOURCES
    screens/login_controller.h screens/login_controller.cpp
    screens/splash_controller.h screens/splash_controller.cpp
)
