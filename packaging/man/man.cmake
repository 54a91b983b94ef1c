# The manual pages co2tool(1) and co2sim(1), made from the programs' own
# --help by help2man, so that they list the options the programs have; the
# .h2m files add what --help does not say. Made only where the programs run:
# not when cross-compiling, nor with the sanitizers (whose leak report at exit
# would spoil the text). Without help2man there are none, and the package
# check says so.
find_program(CO2_HELP2MAN help2man)
if(NOT CO2_HELP2MAN OR CMAKE_CROSSCOMPILING OR CO2_SANITIZE OR NOT TARGET co2sim)
  if(NOT CO2_HELP2MAN)
    message(STATUS "help2man not found: no manual pages")
  endif()
  return()
endif()

set(co2_man_co2tool_name "read and configure RT3310C and RV3310C CO2 sensors over Modbus RTU")
set(co2_man_co2sim_name "a simulated RT3310C/RV3310C CO2 sensor on a pseudo-terminal")
set(co2_man_pages)
foreach(program co2tool co2sim)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  set(include ${CMAKE_CURRENT_LIST_DIR}/${program}.h2m)
  # gzip -n: no name or time stamp in the file, so the same program gives the same page.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${CO2_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
            --name=${co2_man_${program}_name} --include=${include} --output=${page}
            $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program} ${include}
    COMMENT "Writing the manual page ${program}(1)"
    VERBATIM)
  list(APPEND co2_man_pages ${page}.gz)
endforeach()
add_custom_target(co2man ALL DEPENDS ${co2_man_pages})
install(FILES ${co2_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
