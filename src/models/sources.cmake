list(APPEND VEYRA_SOURCES
    models/billing_cycle.h
)

# Each group of models lists its files in its own fragment.
file(GLOB _model_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
list(REMOVE_ITEM _model_fragments ${CMAKE_CURRENT_LIST_FILE})
foreach(fragment IN LISTS _model_fragments)
    include(${fragment})
endforeach()
