# The package: a .deb on Linux, a zip of the deployed folder on Windows.
set(CPACK_PACKAGE_NAME co2tool)
set(CPACK_PACKAGE_VENDOR "co2tool team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Commissioning tool for RT3310C/RV3310C CO2 sensors (Modbus RTU)")
set(CPACK_PACKAGE_INSTALL_DIRECTORY co2tool)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # co2tool_<version>_<arch>.deb
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "co2tool team <co2tool@example.org>")
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: the libraries the programs link (QCustomPlot, the trend
  # window's plot, among them), found by
  # dpkg-shlibdeps in packaging/deb_depends.cmake, and what they need but do not
  # link: a platform plugin to show a window at all, and Qt's own translations
  # for the Chinese captions of the message boxes' buttons. No font package:
  # the faces of both windows are built into the program (src/ui/fonts/).
  # packaging/check_package.sh checks Depends against both.
  set(CPACK_CO2_UNLINKED_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_depends.cmake)
  # Qt's own texts, translated by qt6-translations-l10n, have characters the
  # built-in face lacks: the trend window's file dialog (名称, 类型, 修改日期)
  # and the boxes' context menus. Any CJK face on the system covers them; the
  # small one is named first, so apt takes it unless one is there already.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Reads and configures RT3310C and RV3310C carbon-dioxide sensors over a
serial line (Modbus RTU, 9600 baud, 8N1): reads up to eight registers once
or at an interval, writes the range scaling, offset, range maximum and
alarm limit, changes and reads the bus address, and shows every request
and reply in hexadecimal. The window is in simplified Chinese.
.
A trend window (Ctrl+T or --trend) plots the CO2 readings against time
with the alarm limit. --log FILE keeps a CSV record of every request and
its outcome; --poll MS reads at an interval without a window, a line per
reading and a summary.
.
Also contains co2sim, a simulated sensor on a pseudo-terminal for training.
.
Serial ports: the user must be in the dialout group
(sudo adduser $USER dialout, then log out and in again). Port COMn is
the device named by --port COMn=DEVICE, the variable CO2TOOL_COM<n> or
the ports file ~/.config/co2tool/ports, else a USB serial adapter
plugged in, else /dev/ttyS<n-1>; co2tool --list-ports shows them. See
/usr/share/doc/co2tool/README.Debian.")
endif()

include(CPack)
