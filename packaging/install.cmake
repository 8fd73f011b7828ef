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
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/vantrel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT app)
    # Where COM4 and COM3 lead, for every user: commented out until the
    # administrator says; the package keeps it as a conffile. The program
    # reads it at /etc/vantrel whatever the install prefix.
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/ports.conf
        DESTINATION /etc/vantrel COMPONENT app)
    file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "/etc/vantrel/ports.conf\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)

    # The manual page and the changelog go compressed, as Debian wants them;
    # -n keeps the output the same from build to build.
    set(compressed ${PROJECT_BINARY_DIR}/compressed)
    add_custom_command(OUTPUT ${compressed}/vantrel.1.gz ${compressed}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
        COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/vantrel.1 > ${compressed}/vantrel.1.gz
        COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${compressed}/changelog.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/vantrel.1 ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
        VERBATIM)
    add_custom_target(compressed_docs ALL DEPENDS ${compressed}/vantrel.1.gz ${compressed}/changelog.gz)
    install(FILES ${compressed}/vantrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT app)
    install(FILES ${compressed}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrel COMPONENT app)
endif()

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_CONTACT "Vantrel developers <developers@vantrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read a measuring device on a serial port in volts")
set(CPACK_PACKAGE_DESCRIPTION "Vantrel opens the port of a measuring device (COM4, else COM3), asks it
for readings one byte at a time and draws each as a bar over a grid as it
arrives. It then shows 24 readings in volts in a table and their mean in a
large readout; Auto repeats the measurement every half second.")
set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL app)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_STRIP_FILES ON)
# Libraries from the binary itself; the fonts the window falls back to by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
include(CPack)
