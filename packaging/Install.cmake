# Installation and the Debian package: the programs, the desktop entry, the icon, the AppStream
# metainfo, the manual pages and the shell completions; `cpack -G DEB` in a build folder makes
# the package (a Release build: the package's dependencies come from the programs' libraries).
include(GNUInstallDirs)
set(OSTREL_APP_ID org.ostrel.Ostrel)
set(PKG ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(PKG_OUT ${CMAKE_CURRENT_BINARY_DIR}/packaging)
# `cmake --install` installs what is built and builds nothing itself (the tests are not needed).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS ostrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(OSTREL_PAGES ostrel-cli)
if(TARGET ostrel)
  install(TARGETS ostrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND OSTREL_PAGES ostrel)
endif()

# Manual pages, compressed as Debian keeps them.
set(OSTREL_DATA_FILES "")
foreach(page ${OSTREL_PAGES})
  add_custom_command(OUTPUT ${PKG_OUT}/man/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PKG_OUT}/man
    COMMAND gzip -9 -n -c ${PKG}/man/${page}.1 > ${PKG_OUT}/man/${page}.1.gz
    DEPENDS ${PKG}/man/${page}.1 VERBATIM)
  list(APPEND OSTREL_DATA_FILES ${PKG_OUT}/man/${page}.1.gz)
  install(FILES ${PKG_OUT}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${PKG}/completions/ostrel-cli.bash RENAME ostrel-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PKG}/completions/_ostrel-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

if(TARGET ostrel)
  install(FILES ${PKG}/${OSTREL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PKG}/${OSTREL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The program's icon (the card seen from above), drawn as SVG and rendered at the usual sizes.
  set(OSTREL_ICON ${CMAKE_CURRENT_SOURCE_DIR}/src/res/icons/120.svg)
  install(FILES ${OSTREL_ICON} RENAME ostrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  find_program(RSVG_CONVERT rsvg-convert)
  if(RSVG_CONVERT)
    foreach(size 16 22 24 32 48 64 128 256)
      set(png ${PKG_OUT}/icons/${size}/ostrel.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PKG_OUT}/icons/${size}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${OSTREL_ICON}
        DEPENDS ${OSTREL_ICON} VERBATIM)
      list(APPEND OSTREL_DATA_FILES ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  else()
    message(WARNING "rsvg-convert (Debian package librsvg2-bin) not found: the icon is installed as SVG only")
  endif()
endif()
add_custom_target(ostrel_data ALL DEPENDS ${OSTREL_DATA_FILES})

# The Debian package. The real card's capability is not part of it: the maintainer scripts
# grant it (dpkg-statoverride, setcap) only when the administrator answers Yes to the
# package's question, default No, and keep the answer across upgrades.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VENDOR "Tessaly Software")
set(CPACK_PACKAGE_CONTACT "Ostrel maintainers <maintainers@users.noreply.c-seed-25071795.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cartridge dumper for the Ostrel I/O card")
# The long description under the summary line (CPack indents it).
set(CPACK_PACKAGE_DESCRIPTION "Ostrel drives the Ostrel card, an ISA I/O card with two 8255 PPIs, and its NES,
SNES and Game Boy extensions: it dumps cartridges to image files, analyses their
headers and checksums, backs up, restores, tests and clears their battery RAM,
and checks the card itself. A simulated bench models the card and its
cartridges. The package holds the desktop program (ostrel) and the terminal
program (ostrel-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the libraries: Qt's platform plugins (the X11 and Wayland windows), the face the
# dialogs are laid out for, setcap for the opt-in set-up, and debconf for its question.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, libcap2-bin, debconf (>= 0.5) | debconf-2.0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PKG}/debian/config ${PKG}/debian/templates ${PKG}/debian/postinst ${PKG}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)

# Installed into a scratch prefix and checked there (tests/install/prefix.sh).
add_test(NAME install.prefix COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/prefix.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install.prefix PROPERTIES LABELS install SKIP_RETURN_CODE 77)
