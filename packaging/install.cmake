# Install rules and the Debian package. Included last from the top-level
# CMakeLists.txt, so every target already exists here.
#
# What is installed, and nothing more: the two programs, their manual pages, the desktop entry, the icon at its square sizes,
# and the package notes (README.Debian, copyright, changelog). The static
# libraries, the tests and the icon generator stay in the build folder.
include(GNUInstallDirs)

install(TARGETS co2tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The simulated sensor needs pseudo-terminals, so it exists on POSIX systems only.
if(TARGET co2sim)
  install(TARGETS co2sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The icon files are drawn by scripts/icons.sh and committed.
set(CO2_ICON_DIR ${CMAKE_CURRENT_LIST_DIR}/icons)
set(CO2_ICON_SIZES 16 24 32 48)

if(UNIX AND NOT APPLE)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/co2tool.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # Only the square sizes go into hicolor; the 240x229 picture is not square
  # and the theme has no place for it, so it is not installed.
  foreach(size IN LISTS CO2_ICON_SIZES)
    install(FILES ${CO2_ICON_DIR}/co2tool-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME co2tool.png)
  endforeach()

  install(FILES ${CMAKE_CURRENT_LIST_DIR}/README.Debian
                ${CMAKE_CURRENT_LIST_DIR}/copyright
                ${CMAKE_SOURCE_DIR}/docs/guide.zh-CN.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Debian keeps a package's changelog compressed; -n leaves out the name and time.
  set(co2_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${co2_changelog}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
    VERBATIM)
  add_custom_target(co2changelog ALL DEPENDS ${co2_changelog})
  install(FILES ${co2_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  include(${CMAKE_CURRENT_LIST_DIR}/man/man.cmake)
  # The licences of the faces built into co2tool (src/ui/fonts/).
  file(GLOB co2_font_licences ${CMAKE_SOURCE_DIR}/src/ui/fonts/LICENSE-*.txt)
  install(FILES ${co2_font_licences} DESTINATION ${CMAKE_INSTALL_DOCDIR}/fonts)
  # The guide shows the window; the picture is made by scripts/screenshot.sh.
  if(EXISTS ${CMAKE_SOURCE_DIR}/docs/screenshot.png)
    install(FILES ${CMAKE_SOURCE_DIR}/docs/screenshot.png DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/windows.cmake)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/cpack.cmake)
