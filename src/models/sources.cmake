list(APPEND VEYRA_SOURCES
    models/billing_cycle.h
)

