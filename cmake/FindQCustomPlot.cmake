# QCustomPlot, the trend window's plot, as the imported target QCustomPlot::QCustomPlot.
#
# Linux: Debian's Qt 6 library (libqcustomplot2.1-qt6) with the header of the
# source package it was built from, which scripts/qcustomplot.sh fetches into
# the cache folder (scripts/setup.sh runs it). Debian's own header comes only
# with libqcustomplot-dev, which needs Qt 5's development packages.
# Windows: the library cross-built into the cache by scripts/qcustomplot.sh,
# found through CMAKE_PREFIX_PATH (scripts/windows.sh passes it).
#
# QCUSTOMPLOT_INCLUDE_DIR and QCUSTOMPLOT_LIBRARY name other copies.

if(NOT WIN32)
  if(DEFINED ENV{CO2_QT_CACHE})
    set(_qcp_cache "$ENV{CO2_QT_CACHE}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_qcp_cache "$ENV{XDG_CACHE_HOME}/co2tool")
  else()
    set(_qcp_cache "$ENV{HOME}/.cache/co2tool")
  endif()
  file(GLOB _qcp_sources LIST_DIRECTORIES true "${_qcp_cache}/qcustomplot-*-source")
  list(SORT _qcp_sources COMPARE NATURAL ORDER DESCENDING)
endif()

find_path(QCUSTOMPLOT_INCLUDE_DIR qcustomplot.h PATHS ${_qcp_sources} PATH_SUFFIXES include)
# Debian ships the library without the development link (that is in libqcustomplot-dev).
find_library(QCUSTOMPLOT_LIBRARY NAMES QCustomPlotQt6 libQCustomPlotQt6.so.2.1)

if(QCUSTOMPLOT_INCLUDE_DIR)
  file(STRINGS "${QCUSTOMPLOT_INCLUDE_DIR}/qcustomplot.h" _qcp_version REGEX "^#define QCUSTOMPLOT_VERSION_STR ")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" QCustomPlot_VERSION "${_qcp_version}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QCustomPlot
  REQUIRED_VARS QCUSTOMPLOT_LIBRARY QCUSTOMPLOT_INCLUDE_DIR
  VERSION_VAR QCustomPlot_VERSION
  REASON_FAILURE_MESSAGE "scripts/setup.sh installs libqcustomplot2.1-qt6 and fetches the header (scripts/qcustomplot.sh source)")

# The header and the library must be one version: Debian's library file ends in it.
if(QCustomPlot_FOUND AND NOT WIN32)
  file(REAL_PATH "${QCUSTOMPLOT_LIBRARY}" _qcp_file)
  if(NOT _qcp_file MATCHES "\\.so\\.${QCustomPlot_VERSION}$")
    message(FATAL_ERROR "qcustomplot.h ${QCustomPlot_VERSION} (${QCUSTOMPLOT_INCLUDE_DIR}) does not belong to "
                        "${_qcp_file}: scripts/qcustomplot.sh source fetches the installed library's own")
  endif()
endif()

if(QCustomPlot_FOUND AND NOT TARGET QCustomPlot::QCustomPlot)
  find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
  add_library(QCustomPlot::QCustomPlot UNKNOWN IMPORTED)
  set_target_properties(QCustomPlot::QCustomPlot PROPERTIES
    IMPORTED_LOCATION "${QCUSTOMPLOT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QCUSTOMPLOT_INCLUDE_DIR}"
    # Its classes come from the library (dllimport on Windows).
    INTERFACE_COMPILE_DEFINITIONS QCUSTOMPLOT_USE_LIBRARY
    INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport")
endif()
