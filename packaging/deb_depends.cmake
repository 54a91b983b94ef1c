# Run by cpack once the files are staged (CPACK_PRE_BUILD_SCRIPTS): Depends
# becomes what dpkg-shlibdeps finds that the staged programs link, and what cpack.cmake lists in CPACK_CO2_UNLINKED_DEPENDS (needed,
# not linked). CPack's own CPACK_DEBIAN_PACKAGE_SHLIBDEPS would do the first
# part too, but it also adds ldconfig maintainer scripts for any library it
# stages under /usr/lib, and a private library there has nothing for ldconfig.
file(GLOB_RECURSE co2_elf_candidates
     ${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*
     ${CPACK_TEMPORARY_DIRECTORY}/usr/lib/*.so)
set(co2_shlibdeps_args)
foreach(file IN LISTS co2_elf_candidates)
  list(APPEND co2_shlibdeps_args -e ${file})
endforeach()
# dpkg-shlibdeps reads the package's name from a debian/control.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(WRITE ${work}/debian/control "Source: ${CPACK_PACKAGE_NAME}\n\nPackage: ${CPACK_PACKAGE_NAME}\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O ${co2_shlibdeps_args}
                WORKING_DIRECTORY ${work}
                OUTPUT_VARIABLE shlibdeps RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT shlibdeps MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${result}): ${errors}")
endif()
string(REGEX REPLACE "^shlibs:Depends=([^\n]*).*" "\\1" shlibdeps "${shlibdeps}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${shlibdeps}, ${CPACK_CO2_UNLINKED_DEPENDS}")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
