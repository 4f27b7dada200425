# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of the Debian package, before it packs
# them: what Debian asks of a package beyond the installed files. The manual pages and the changelog
# are compressed as Debian keeps them; a plain `cmake --install` leaves the pages as they are.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(NOT IS_DIRECTORY ${root}/usr)  # older CPack staging layouts put the package in a subfolder
  file(GLOB root LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
endif()
set(doc ${root}/usr/share/doc/velmoras)

file(COPY ${CPACK_VELMORAS_PACKAGING_DIR}/copyright DESTINATION ${doc})
configure_file(${CPACK_VELMORAS_PACKAGING_DIR}/changelog.in ${doc}/changelog @ONLY)
# The package's copyright file holds the licence: no second copy of it.
file(REMOVE ${doc}/LICENSE)

# The programs stripped as Debian strips them: no symbols, no compiler's comment, no notes.
file(GLOB programs ${root}/usr/bin/*)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_VELMORAS_STRIP} --remove-section=.comment --remove-section=.note
                          --strip-unneeded ${program} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${program} failed")
  endif()
endforeach()

file(GLOB pages ${root}/usr/share/man/man1/*.1)
foreach(file IN LISTS pages ITEMS ${doc}/changelog)
  execute_process(COMMAND gzip -9n ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
