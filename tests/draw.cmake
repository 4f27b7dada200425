# velmoras-draw end to end: its pictures rendered with rsvg-convert and read back with libpng, its SVG
# parsed by xmllint, its results against the real program's transcript.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(XMLLINT xmllint REQUIRED)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
velmoras_test(draw_test draw_test.cpp LIBS PkgConfig::PNG)
target_compile_definitions(draw_test PRIVATE
  VELMORAS_BINARY="$<TARGET_FILE:velmoras>" DRAW_BINARY="$<TARGET_FILE:velmoras-draw>"
  RSVG_CONVERT="${RSVG_CONVERT}" XMLLINT="${XMLLINT}" SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(draw_test velmoras velmoras-draw)
