# Windows only: the program file's icon and version resource, and the Qt
# run time next to the installed program.
enable_language(RC)

# The multi-image icon, drawn by scripts/icons.sh and committed; the resource compiler embeds it.
set(CO2_ICON_FILE ${PROJECT_SOURCE_DIR}/packaging/icons/co2tool.ico)
configure_file(${CMAKE_CURRENT_LIST_DIR}/co2tool.rc.in ${CMAKE_BINARY_DIR}/co2tool.rc @ONLY)
target_sources(co2tool PRIVATE ${CMAKE_BINARY_DIR}/co2tool.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/co2tool.rc PROPERTIES OBJECT_DEPENDS ${CO2_ICON_FILE})

# windeployqt at install time copies the Qt DLLs and plugins (platforms\qwindows.dll)
# beside co2tool.exe, so the installed folder runs on a machine without Qt.
# FILENAME_VARIABLE is the Qt 6.4 spelling; later versions still accept it.
if(COMMAND qt_generate_deploy_app_script)
  qt_generate_deploy_app_script(TARGET co2tool FILENAME_VARIABLE co2_deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
  install(SCRIPT ${co2_deploy_script})
endif()
