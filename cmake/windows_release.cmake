# The Windows executables a viewer gets: stripped of their symbols, in
# release/ beside bin/, whose unstripped copies keep them for debugging
# (a crash address or a profile read against bin/NAME.exe). Each is
# stripped again whenever its program is relinked.
set(ORMEL_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(stripped_programs)
foreach(program ormel ormel-capture ormel-dump ormel-songc ormel-songwav)
  set(stripped ${ORMEL_RELEASE_DIR}/${program}.exe)
  add_custom_command(OUTPUT ${stripped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORMEL_RELEASE_DIR}
    COMMAND ${CMAKE_STRIP} --strip-all -o ${stripped} $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Stripping ${program}.exe into release/"
    VERBATIM)
  list(APPEND stripped_programs ${stripped})
endforeach()
add_custom_target(ormel_release ALL DEPENDS ${stripped_programs})
