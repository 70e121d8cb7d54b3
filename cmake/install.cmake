# Installing the game: the binary in bin, its assets in share/nappy-havoc/assets, a desktop entry and
# an icon where desktops look for them. The binary finds its assets from its
# own folder, so the prefix can move (app/session.cpp, NH_INSTALLED_ASSETS).
#
#   cmake --install build/release --prefix ~/.local
#   cmake --build build/release --target package    # the .deb, by CPack

set(NH_INSTALL_ASSETS_DIR ${CMAKE_INSTALL_DATADIR}/nappy-havoc/assets)

function(nh_install_rules)
  install(TARGETS nappy-havoc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Navigation caches are written next to their scenes by runs of this
  # tree; an install builds its own instead of shipping a stale one.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${NH_INSTALL_ASSETS_DIR}
          PATTERN "*.navcache" EXCLUDE)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/nappy-havoc.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/nappy-havoc.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endfunction()

# The path from the installed binary to its assets, for the program.
function(nh_installed_assets_relative out)
  file(RELATIVE_PATH rel ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${NH_INSTALL_ASSETS_DIR})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

function(nh_package_rules)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME nappy-havoc)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D prank game: a mischievous baby annoys GrandPa")
  set(CPACK_PACKAGE_DESCRIPTION
      "A baby crawls through a two-storey house, throws household objects at an angry GrandPa and gets away before he catches it.")
  set(CPACK_PACKAGE_CONTACT "Nappy Havoc developers <dev@nappy-havoc.invalid>")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  # Linked libraries are found by dpkg-shlibdeps; these are opened at run time.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0, libgl1-mesa-dri, fonts-dejavu-core")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-quicksand")
  include(CPack)
endfunction()
