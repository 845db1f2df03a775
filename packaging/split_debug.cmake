# Run by CPack on the staged tree before it makes the Debian package: every program is
# stripped as Debian strips its packages (the debug sections, the symbols no relocation
# needs, and the compiler's .comment notes), and its debug symbols go to a file of their
# own beside the package, debug/usr/lib/debug/.build-id/NN/REST.debug in the output
# folder (the place gdb looks for them once copied under /), which the program names by
# its build id and a debug link.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*)
set(debug_root ${CPACK_PACKAGE_DIRECTORY}/debug)
foreach(program IN LISTS programs)
  execute_process(COMMAND env LC_ALL=C ${CPACK_QLZ_READELF} -S --wide ${program}
    OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  if(NOT sections MATCHES " \\.debug_info ")
    # A build without debug information (Release): there is nothing to keep.
    execute_process(COMMAND ${CPACK_QLZ_OBJCOPY} --strip-unneeded --remove-section=.comment
      --remove-section=.note ${program} COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "${program}: stripped, it has no debug symbols")
    continue()
  endif()
  execute_process(COMMAND env LC_ALL=C ${CPACK_QLZ_READELF} -n ${program}
    OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${program} has no build id")
  endif()
  set(debug_file ${debug_root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
  get_filename_component(debug_dir ${debug_file} DIRECTORY)
  file(MAKE_DIRECTORY ${debug_dir})
  execute_process(COMMAND ${CPACK_QLZ_OBJCOPY} --only-keep-debug --compress-debug-sections
    ${program} ${debug_file} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CPACK_QLZ_OBJCOPY} --strip-unneeded --remove-section=.comment
    --remove-section=.note ${program} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CPACK_QLZ_OBJCOPY} --add-gnu-debuglink=${debug_file} ${program}
    COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "${program}: stripped, debug symbols in ${debug_file}")
endforeach()
