# The text screen and keyboard on a real terminal: the key decoder and glyphs as tables, and the real
# program run in a pseudo-terminal whose screen libvterm keeps.
velmoras_test(key_decoder_test key_decoder_test.cpp)
velmoras_test(screen_writer_test screen_writer_test.cpp)

pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
velmoras_program_test(terminal_e2e_test terminal_e2e_test.cpp LIBS PkgConfig::VTERM util)

velmoras_program_test(terminal_faults_test terminal_faults_test.cpp LIBS PkgConfig::VTERM util)
target_compile_definitions(terminal_faults_test PRIVATE VELMORAS_UNDER_EMULATOR=$<BOOL:${CMAKE_CROSSCOMPILING}>)

# The process limits and the real terminal multiplexer are the build machine's own: under an emulator
# the limits would be the emulator's and its signals its own, so these run natively only.
if(CMAKE_CROSSCOMPILING)
  return()
endif()

velmoras_program_test(streams_faults_test streams_faults_test.cpp)

# The same program in panes of a real terminal multiplexer; skipped where tmux cannot run.
velmoras_program_test(terminal_tmux_test terminal_tmux_test.cpp)
