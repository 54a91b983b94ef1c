# The window's three faces, cut down at build time to the characters the tool
# can show (subset_font.py) and compiled into co2ui as Qt resources, each with
# its licence:
#   Noto Sans Mono CJK SC (SIL Open Font License 1.1) for the texts: printable
#     ASCII and every non-ASCII character of the string literals in src/;
#   DejaVu Sans Mono (Bitstream Vera licence) for the traffic boxes: ASCII
#     and Latin-1;
#   Linux Libertine Display O (OFL 1.1) for "PPM": ASCII.
# The licences allow a subset to be embedded and redistributed, renamed, with
# the licence. Without Python's fontTools or a face's file the build goes on
# and the window uses that face as installed (src/ui/fonts.cpp).
option(CO2_BUILT_IN_FONTS "Build the window's faces into the program" ON)

function(co2_fonttools_python result candidate)
  execute_process(COMMAND ${candidate} -c "import fontTools.subset"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# co2_subset_face(<target> <output> <font file variable> <file name> <path suffix> <licence> ARGS <subset_font.py options...>)
function(co2_subset_face target output file_var file_name suffix licence)
  cmake_parse_arguments(PARSE_ARGV 6 arg "" "" "ARGS;DEPENDS")
  find_file(${file_var} ${file_name} PATHS /usr/share/fonts /usr/local/share/fonts PATH_SUFFIXES ${suffix})
  if(NOT ${file_var})
    message(WARNING "No ${file_name}: the window uses that face as installed, and starts slower")
    return()
  endif()
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(subset ${CMAKE_CURRENT_BINARY_DIR}/fonts/${output})
  add_custom_command(
    OUTPUT ${subset}
    COMMAND ${CO2_FONT_PYTHON} ${here}/subset_font.py --font ${${file_var}} --output ${subset} ${arg_ARGS}
    DEPENDS ${here}/subset_font.py ${arg_DEPENDS}
    COMMENT "Cutting ${file_name} down to the tool's characters"
    VERBATIM)
  set_source_files_properties(${subset} PROPERTIES QT_RESOURCE_ALIAS ${output})
  set_source_files_properties(${here}/${licence} PROPERTIES QT_RESOURCE_ALIAS ${licence})
  string(MAKE_C_IDENTIFIER "co2ui_font_${output}" resource)
  # Uncompressed: each face is read once at start-up, straight from the binary.
  qt_add_resources(${target} ${resource} PREFIX /fonts FILES ${subset} ${here}/${licence} OPTIONS --no-compress)
endfunction()

function(co2_add_built_in_fonts target)
  if(NOT CO2_BUILT_IN_FONTS)
    return()
  endif()
  # The first python3 on the path that has fontTools, not merely the first.
  find_program(CO2_FONT_PYTHON NAMES python3 VALIDATOR co2_fonttools_python)
  if(NOT CO2_FONT_PYTHON)
    message(WARNING "No python3 with fontTools (Debian: python3-fonttools): "
                    "the window uses its faces as installed, and starts slower")
    return()
  endif()
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
  co2_subset_face(${target} ui_cjk.otf CO2_CJK_FONT_FILE NotoSansCJK-Regular.ttc "opentype/noto;noto-cjk"
                  LICENSE-NotoSansMonoCJK.txt
                  ARGS --face "Noto Sans Mono CJK SC" --family "Co2tool Sans Mono CJK" ${texts}
                  DEPENDS ${texts})
  co2_subset_face(${target} traffic.ttf CO2_TRAFFIC_FONT_FILE DejaVuSansMono.ttf "truetype/dejavu;dejavu"
                  LICENSE-DejaVuSansMono.txt
                  ARGS --latin-1 --family "Co2tool Traffic Mono")
  co2_subset_face(${target} unit.otf CO2_UNIT_FONT_FILE LinLibertine_DR.otf "opentype/linux-libertine;linux-libertine"
                  LICENSE-LinuxLibertineDisplay.txt
                  ARGS --family "Co2tool Titling")
endfunction()
