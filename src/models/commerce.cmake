# Plans, orders and payment methods.
list(APPEND VEYRA_SOURCES
    models/billing_cycle.cpp
    models/plan.h models/plan.cpp
    models/order_item.h models/order_item.cpp
    models/payment_method.h models/payment_method.cpp
)
