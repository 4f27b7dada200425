# velmoras-draw end to end: its pictures rendered with rsvg-convert and read back with libpng, its SVG
# parsed by xmllint, its results against the real program's transcript.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(XMLLINT xmllint REQUIRED)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)  # libpng's own need, named for static links
velmoras_program_test(draw_test draw_test.cpp LIBS velmoras_draw PkgConfig::PNG PkgConfig::ZLIB)
target_compile_definitions(draw_test PRIVATE
  RSVG_CONVERT="${RSVG_CONVERT}" XMLLINT="${XMLLINT}" SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  VELMORAS_UNDER_EMULATOR=$<BOOL:${CMAKE_CROSSCOMPILING}>)
