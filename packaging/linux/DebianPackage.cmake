# `make package`: the install tree as a Debian package, made by CPack.
#
# Depends are computed, never written by hand: dpkg-shlibdeps names the packages of the
# shared libraries the programs link, and at packaging time QmlModuleDepends.cmake names the
# packages of the QML modules the screens import, which the engine loads at run time and no
# linker sees.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VERSION ${TARNEL_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR ${TARNEL_PUBLISHER})
set(CPACK_PACKAGE_CONTACT "${TARNEL_PUBLISHER} <support@${TARNEL_PRODUCT_WEB_HOST}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Private mesh VPN client")
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop client of the Tarnel mesh VPN: signs in with a one-time code, keeps several\n\
accounts signed in, lists the devices of the mesh network, offers a ready SSH command and\n\
opens the connect links of the companion terminal application (tarnel: links).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://${TARNEL_PRODUCT_WEB_HOST}/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The host opens allowed web and mail links with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# The desktop's database of scheme handlers and the icon cache are rebuilt by the triggers
# that desktop-file-utils and the icon theme packages declare on these folders.
configure_file(triggers ${CMAKE_CURRENT_BINARY_DIR}/debian/triggers COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/triggers)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
find_program(TARNEL_QMLIMPORTSCANNER qmlimportscanner
             HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS} REQUIRED)
set(TARNEL_QML_SOURCE_DIR ${PROJECT_SOURCE_DIR}/apps/mobile/qml)
set(TARNEL_QT_QML_DIR ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML})
configure_file(QmlModuleDepends.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/QmlModuleDepends.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/QmlModuleDepends.cmake)

include(CPack)
