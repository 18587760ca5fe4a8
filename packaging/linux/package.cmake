# The Debian package (scripts/package): the release client, the core folder and the
# release manifest under /opt/veyravpn, a launcher on the PATH, the desktop
# entry, icons and AppStream metadata. Only with -DVEYRA_PACKAGE=ON.
set(VEYRA_PACKAGE_PREFIX opt/veyravpn)
set(VEYRA_APP_ID com.orlivo.VeyraVPN)
set(_packaging ${CMAKE_CURRENT_LIST_DIR})

# The version the client reports, as the package's.
get_target_property(_definitions veyra_core INTERFACE_COMPILE_DEFINITIONS)
string(REGEX MATCH "VEYRA_CLIENT_VERSION=\"([^\"]+)\"" _ "${_definitions}")
set(VEYRA_CLIENT_VERSION_TEXT "${CMAKE_MATCH_1}")
if(NOT VEYRA_CLIENT_VERSION_TEXT)
    message(FATAL_ERROR "The client version was not found in veyra_core's definitions")
endif()

# The stand-in core fills the bundle unless a real core is put there by hand
# (VEYRA_CORE_SIM_BUNDLE=OFF); the icons are drawn by the logo tool.
if(NOT TARGET core-sim AND (NOT DEFINED VEYRA_CORE_SIM_BUNDLE OR VEYRA_CORE_SIM_BUNDLE))
    add_subdirectory(${PROJECT_SOURCE_DIR}/tools/core-sim ${CMAKE_BINARY_DIR}/tools/core-sim)
endif()
if(NOT TARGET brand-logo)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tools/brand-logo ${CMAKE_BINARY_DIR}/tools/brand-logo)
endif()

# The release client (development overrides off), built in any tree.
install(TARGETS veyravpn_release RUNTIME DESTINATION ${VEYRA_PACKAGE_PREFIX})
# The system helper, its units and its polkit action: it alone may create the
# core's TUN device, as a service user with CAP_NET_ADMIN and nothing else.
install(TARGETS veyravpn-helper RUNTIME DESTINATION usr/libexec/veyravpn)
install(FILES ${_packaging}/veyravpn-helper.socket ${_packaging}/veyravpn-helper.service DESTINATION lib/systemd/system)
install(FILES ${_packaging}/com.orlivo.veyravpn.policy DESTINATION usr/share/polkit-1/actions)
# The core as the build placed it (the stand-in, or a real core put there by
# hand with VEYRA_CORE_SIM_BUNDLE=OFF), unchanged: the manifest hashes its bytes.
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/orlivo-core DESTINATION ${VEYRA_PACKAGE_PREFIX} USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/release-manifest.json DESTINATION ${VEYRA_PACKAGE_PREFIX})

# The launcher: /usr/bin/veyravpn -> /opt/veyravpn/veyravpn (the client finds
# its core beside its real path).
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/package-files)
file(CREATE_LINK /${VEYRA_PACKAGE_PREFIX}/veyravpn ${CMAKE_CURRENT_BINARY_DIR}/package-files/veyravpn SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package-files/veyravpn DESTINATION usr/bin)

install(FILES ${_packaging}/${VEYRA_APP_ID}.desktop DESTINATION usr/share/applications)
# The notices of the third-party work the client embeds and links.
install(FILES ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES DESTINATION usr/share/doc/veyravpn RENAME copyright)
install(FILES ${_packaging}/${VEYRA_APP_ID}.metainfo.xml DESTINATION usr/share/metainfo)

# The icon in the hicolor sizes, drawn from the brand logo at each size.
set(VEYRA_ICON_SIZES 16 24 32 48 64 128 256 512)
set(_icons)
foreach(size IN LISTS VEYRA_ICON_SIZES)
    set(_icon ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/${VEYRA_APP_ID}.png)
    add_custom_command(OUTPUT ${_icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:brand-logo> ${_icon} ${size}
        DEPENDS brand-logo
        COMMENT "Drawing the ${size}px icon"
        VERBATIM)
    list(APPEND _icons ${_icon})
    install(FILES ${_icon} DESTINATION usr/share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(veyra-icons ALL DEPENDS ${_icons})

# Packing needs only what the rules below install (scripts/package builds
# those targets), not the rest of a development tree: its tests and tools.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veyravpn)
set(CPACK_PACKAGE_VENDOR Orlivo)
set(CPACK_PACKAGE_CONTACT "Orlivo <support@orlivo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VeyraVPN desktop client")
set(CPACK_PACKAGE_DESCRIPTION "Desktop client of the Orlivo subscription proxy service: sign in, pick a server node and connect the whole machine through the bundled proxy core.")
set(CPACK_PACKAGING_INSTALL_PREFIX /) # destinations name their full place
set(CPACK_STRIP_FILES ON) # the client only: the core is installed as a folder, untouched
# Debian orders 1.1.0~beta+110 before 1.1.0.
string(REPLACE "-" "~" CPACK_DEBIAN_PACKAGE_VERSION "${VEYRA_CLIENT_VERSION_TEXT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not tell: the QML modules, the X platform plugin, a CJK
# font and a colour emoji font, adduser for the helper's user and nftables for
# its packet filter while connected; polkit decides who may connect where it is
# installed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-shapes, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qml6-module-qtqml-models, qml6-module-qtcore, qml6-module-qt5compat-graphicaleffects, fonts-wqy-microhei | fonts-noto-cjk, fonts-noto-color-emoji, adduser, nftables")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "polkitd | policykit-1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_packaging}/postinst ${_packaging}/prerm ${_packaging}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
