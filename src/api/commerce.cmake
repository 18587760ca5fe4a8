list(APPEND VEYRA_SOURCES
    api/plan_repository.h api/plan_repository.cpp
    api/order_repository.h api/order_repository.cpp
)
