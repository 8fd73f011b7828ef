# What `cmake --install` puts in place, and the Debian package CPack makes.
# The simulated device is the optional component "simulator":
#   cmake --install build --component simulator
include(GNUInstallDirs)

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)

if(WIN32)
    # Qt's own deployment: the Qt libraries and plugins beside vantrel.exe.
    qt_generate_deploy_app_script(TARGET vantrel FILENAME_VARIABLE deploy_script
        NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${deploy_script} COMPONENT app)
elseif(UNIX AND NOT APPLE)
    set(icons ${PROJECT_SOURCE_DIR}/packaging/icons)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/vantrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
    install(FILES ${icons}/vantrel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT app)
    foreach(size 16 32 48 64 128 256)
        install(FILES ${icons}/vantrel-${size}.png RENAME vantrel.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT app)
    endforeach()
endif()

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_CONTACT "Vantrel developers <developers@vantrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Reads a measuring device on a serial port and shows its readings in volts")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantrel opens the device's port (COM4, else COM3), asks it for readings one byte at a time, draws each as a bar over a grid, and shows 24 readings in volts and their mean.")
set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL app)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Libraries from the binary itself; the fonts the window falls back to by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
include(CPack)
