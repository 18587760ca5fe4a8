# Build-time helpers that do not change what is built.
#
# Precompiled headers were measured here and left out: a header set large
# enough to matter (Qt Quick, QCoro, nlohmann) makes a 230 MB .gch whose
# loading costs more than it saves on the many small sources (generated QML
# and moc files), and Qt Test defines the test folder per executable, so one
# header cannot be shared by the tests.

# mold links the many test executables several times faster than ld.bfd.
find_program(VEYRA_MOLD mold)
if(VEYRA_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1)
    add_link_options(-fuse-ld=mold)
endif()
