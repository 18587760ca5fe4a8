# Build-time helpers that do not change what is built.
#
# Precompiled headers were measured here and left out: a header set large
# enough to matter (Qt Quick, QCoro, nlohmann) makes a 230 MB .gch that takes
# GCC about 2 s to load, even into an empty source. One header shared by every
# test (possible once the tests link Qt Test without its per-folder
# QT_TESTCASE_* defines) made the tests' own sources 18 % faster and their moc
# files seven times slower; the whole test build took 378 s against 309 s
# without it, and sparing the moc files would have left it about even (by
# the same build's log).

# Batches of sources compiled as one: the Qt, QCoro and nlohmann headers are
# parsed once per batch instead of once per source (the compiled views each
# include Qt's private QML header). The sanitizer build uses it; the plain
# build batches only the compiled views (src/CMakeLists.txt) and compiles
# every source of ours alone, so a source that leans on another's includes
# still fails there.
if(VEYRA_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

# mold links the many test executables several times faster than ld.bfd.
find_program(VEYRA_MOLD mold)
if(VEYRA_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1)
    add_link_options(-fuse-ld=mold)
endif()

# qmlcachegen orders parts of the C++ it writes by the addresses of its own
# objects, so each run writes another file for the same QML and ccache never
# serves the compiled views (about 120 sources, the slowest ones) to the next
# build. Run without address randomisation (and a fixed hash seed), the same
# input at the same path gives the same file.
# veyra_stable_qmlcachegen(<target>) before qt_add_qml_module(<target> ...).
function(veyra_stable_qmlcachegen target)
    find_program(VEYRA_SETARCH setarch)
    if(NOT VEYRA_SETARCH OR NOT TARGET Qt6::qmlcachegen)
        return()
    endif()
    execute_process(COMMAND ${VEYRA_SETARCH} -R true RESULT_VARIABLE no_randomisation_refused)
    if(no_randomisation_refused)
        return()
    endif()
    get_target_property(qmlcachegen Qt6::qmlcachegen LOCATION)
    set(wrapper "${CMAKE_BINARY_DIR}/build-tools/qmlcachegen")
    # Written only when it changes: every view's qmlcachegen step depends on
    # it, so a new date at each configure would regenerate them all.
    file(CONFIGURE OUTPUT "${wrapper}"
        CONTENT "#!/bin/sh\nQT_HASH_SEED=0 exec \"${VEYRA_SETARCH}\" -R \"${qmlcachegen}\" \"$@\"\n" @ONLY)
    file(CHMOD "${wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_EXECUTABLE "${wrapper}")
endfunction()
