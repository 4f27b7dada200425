# The Power digest (tools/power_digest.cpp) is the same on every build and every target: this build's
# lines against the committed ones (make test-cross compares each target's with the native builds').
add_test(NAME power_digest
         COMMAND sh -c "${VELMORAS_RUN_PREFIX} \"$1\" | diff - \"$2\"" check $<TARGET_FILE:power_digest>
                 ${CMAKE_CURRENT_SOURCE_DIR}/power_digest.expected)
