# Each group of services lists its files in its own fragment.
file(GLOB _service_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
list(REMOVE_ITEM _service_fragments ${CMAKE_CURRENT_LIST_FILE})
foreach(fragment IN LISTS _service_fragments)
    include(${fragment})
endforeach()
