# The window's three faces, cut down to the characters the tool can show by
# scripts/fonts.sh and committed here, each with its licence; compiled into
# co2ui as Qt resources:
#   ui_cjk.otf   Noto Sans Mono CJK SC (SIL Open Font License 1.1) for the
#                texts: printable ASCII and every non-ASCII character of the
#                string literals in src/;
#   traffic.ttf  DejaVu Sans Mono (Bitstream Vera licence) for the traffic
#                boxes: ASCII and Latin-1;
#   unit.otf     Linux Libertine Display O (OFL 1.1) for "PPM": ASCII.
# The licences allow a subset to be embedded and redistributed, renamed, with
# the licence. The build needs neither fontTools nor the installed faces.
function(co2_add_built_in_fonts target)
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(files ui_cjk.otf LICENSE-NotoSansMonoCJK.txt traffic.ttf LICENSE-DejaVuSansMono.txt
            unit.otf LICENSE-LinuxLibertineDisplay.txt)
  list(TRANSFORM files PREPEND ${here}/)
  # Uncompressed: each face is read once at start-up, straight from the binary.
  qt_add_resources(${target} co2ui_fonts PREFIX /fonts BASE ${here} FILES ${files} OPTIONS --no-compress)
endfunction()
