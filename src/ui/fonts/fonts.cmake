# The window's CJK face, cut down at build time to the characters the tool
# can show (subset_font.py: printable ASCII and every non-ASCII character of
# the string literals in src/) and compiled into co2ui as a Qt resource, with
# its licence. Noto Sans Mono CJK SC is under the SIL Open Font License 1.1,
# which allows a subset to be embedded and redistributed with the licence.
# Without Python's fontTools or the Noto CJK collection the build goes on and
# the window uses the installed face (src/ui/fonts.cpp).
option(CO2_BUILT_IN_FONT "Build the window's CJK face into the program" ON)

function(co2_fonttools_python result candidate)
  execute_process(COMMAND ${candidate} -c "import fontTools.subset"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(co2_add_built_in_font target)
  if(NOT CO2_BUILT_IN_FONT)
    return()
  endif()
  # The first python3 on the path that has fontTools, not merely the first.
  find_program(CO2_FONT_PYTHON NAMES python3 VALIDATOR co2_fonttools_python)
  find_file(CO2_CJK_FONT_FILE NotoSansCJK-Regular.ttc
            PATHS /usr/share/fonts /usr/local/share/fonts PATH_SUFFIXES opentype/noto noto-cjk)
  if(NOT CO2_FONT_PYTHON OR NOT CO2_CJK_FONT_FILE)
    message(WARNING "No python3 with fontTools (Debian: python3-fonttools) or no NotoSansCJK-Regular.ttc "
                    "(fonts-noto-cjk): the window will use an installed CJK face, and start slower")
    return()
  endif()

  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(subset ${CMAKE_CURRENT_BINARY_DIR}/fonts/ui_cjk.otf)
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
  add_custom_command(
    OUTPUT ${subset}
    COMMAND ${CO2_FONT_PYTHON} ${here}/subset_font.py --font ${CO2_CJK_FONT_FILE}
            --face "Noto Sans Mono CJK SC" --family "Co2tool Sans Mono CJK" --output ${subset} ${texts}
    DEPENDS ${here}/subset_font.py ${texts}
    COMMENT "Cutting the window's CJK face down to the tool's characters"
    VERBATIM)
  set_source_files_properties(${subset} PROPERTIES QT_RESOURCE_ALIAS ui_cjk.otf)
  set_source_files_properties(${here}/OFL.txt PROPERTIES QT_RESOURCE_ALIAS OFL.txt)
  # Uncompressed: the face is read once at start-up, straight from the binary.
  qt_add_resources(${target} co2ui_fonts PREFIX /fonts FILES ${subset} ${here}/OFL.txt OPTIONS --no-compress)
endfunction()
