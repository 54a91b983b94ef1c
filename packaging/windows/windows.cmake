# Windows only: the program file's icon and version resource, and the Qt
# run time next to the installed program.
enable_language(RC)

# The multi-image icon, drawn by scripts/icons.sh and committed, and the
# manifest (the UTF-8 code page, DPI awareness); the resource compiler embeds
# both, in the window program and in its console twin.
set(CO2_ICON_FILE ${PROJECT_SOURCE_DIR}/packaging/icons/co2tool.ico)
set(CO2_MANIFEST_FILE ${CMAKE_BINARY_DIR}/co2tool.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/co2tool.manifest ${CO2_MANIFEST_FILE} @ONLY)
foreach(program IN ITEMS co2tool co2tool_console)
  get_target_property(CO2_PROGRAM_FILE ${program} OUTPUT_NAME)
  if(NOT CO2_PROGRAM_FILE)
    set(CO2_PROGRAM_FILE ${program})
  endif()
  if(program STREQUAL co2tool)
    string(APPEND CO2_PROGRAM_FILE .exe)
    set(CO2_PROGRAM_DESCRIPTION "RT3310C/RV3310C CO2 sensor tool")
  else()
    string(APPEND CO2_PROGRAM_FILE .com)
    set(CO2_PROGRAM_DESCRIPTION "RT3310C/RV3310C CO2 sensor tool, console program")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/co2tool.rc.in ${CMAKE_BINARY_DIR}/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/${program}.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/${program}.rc PROPERTIES
                              OBJECT_DEPENDS "${CO2_ICON_FILE};${CO2_MANIFEST_FILE}")
endforeach()
install(TARGETS co2tool_console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# windeployqt at install time copies the Qt DLLs and plugins (platforms\qwindows.dll)
# beside co2tool.exe, so the installed folder runs on a machine without Qt.
# FILENAME_VARIABLE is the Qt 6.4 spelling; later versions still accept it.
if(COMMAND qt_generate_deploy_app_script)
  qt_generate_deploy_app_script(TARGET co2tool FILENAME_VARIABLE co2_deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
  install(SCRIPT ${co2_deploy_script})
endif()
