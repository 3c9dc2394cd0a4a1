# Install rules and the Debian package. The installed tree is relocatable: the host finds the
# component, and every binary its private libraries, relative to where it lies.
include(GNUInstallDirs)

# The component, the suite library and the configuration library are private to the suite: they
# live in a folder of their own under the multiarch library folder, never on the system's library
# path.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(MB_INSTALL_PRIVATE_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/vantoric")
else()
  set(MB_INSTALL_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/vantoric")
endif()
set(MB_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/vantoric")
set(MB_APP_ID "org.vantoric.Vantoric")

file(RELATIVE_PATH bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${MB_INSTALL_PRIVATE_LIBDIR}")
file(RELATIVE_PATH bin_to_share "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_DATADIR}")
target_compile_definitions(HostShell PRIVATE MB_INSTALLED_COMPONENT_DIR="${bin_to_lib}")
target_compile_definitions(SuiteQt PRIVATE MB_INSTALLED_SHARE_DIR="${bin_to_share}"
                           MB_APP_DESKTOP_ID="${MB_APP_ID}.desktop")

set_target_properties(vantoric PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
set_target_properties(maileng PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
set_target_properties(MailDoc SuiteQt MailConfig PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS vantoric maileng RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS MailDoc SuiteQt MailConfig LIBRARY DESTINATION ${MB_INSTALL_PRIVATE_LIBDIR} NAMELINK_SKIP)

set(dist ${PROJECT_SOURCE_DIR}/dist)
install(FILES ${PROJECT_SOURCE_DIR}/suite/qt/res/help/mailbox.html DESTINATION ${MB_INSTALL_DATADIR}/help)
# OAuth2 providers (endpoints, scopes, the distributor's client ids), read from ../share/vantoric beside the program.
install(FILES ${PROJECT_SOURCE_DIR}/share/oauth-providers.conf DESTINATION ${MB_INSTALL_DATADIR})
install(FILES ${dist}/${MB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist}/${MB_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${dist}/icons/scalable/${MB_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${dist}/icons/${size}/${MB_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${dist}/screenshots/mailbox.png DESTINATION ${MB_INSTALL_DATADIR}/screenshots)
install(FILES ${dist}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantoric)
# Manual pages and the package's change log go out compressed, as the conventions want them.
foreach(page vantoric.1 maileng.1 changelog.Debian)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
                     COMMAND gzip -9 -n -c ${dist}/${page} > ${CMAKE_BINARY_DIR}/dist/${page}.gz
                     DEPENDS ${dist}/${page} VERBATIM)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/dist/${page}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/dist/vantoric.1.gz ${CMAKE_BINARY_DIR}/dist/maileng.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantoric)

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME vantoric)
set(CPACK_PACKAGE_VENDOR "Vantoric")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "internet suite with the MailBox mail client")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantoric is a small internet suite whose mail component, MailBox, receives\nmail over POP3 and sends it over SMTP, both with TLS, keeps it in a local\nstore that never loses a message, and shows HTML mail safely, with remote\ncontent blocked.")
set(CPACK_PACKAGE_CONTACT "Vantoric developers <dev@vantoric.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The private libraries are found through the RUNPATH; dpkg-shlibdeps needs to be told where.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/lib")
# Programs the mail client calls on the user's behalf (xdg-open, xdg-mime) and the keyring service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-wqy-microhei | fonts-noto-cjk, gnome-keyring | kwalletmanager, hunspell-en-us | hunspell-dictionary")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
