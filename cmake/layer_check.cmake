# qlz_check_no_screen(target): stops the configure step when target reaches, through its
# link libraries, anything that draws or talks to a terminal. The catalog core is held to
# this so that tools, benchmarks and fuzzers can use it without a screen.
set(QLZ_SCREEN_TARGETS qlz_screen qlz_library qlz_widgets qlz_platform_terminal
  qlz_platform_ncurses qlz_dialogs qlz_shell qlz_program qlz_statistics)

function(qlz_collect_links target out)
  set(seen ${${out}})
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS links ilinks)
    if(NOT lib OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(TARGET ${lib})
      qlz_collect_links(${lib} seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(qlz_check_no_screen target)
  set(reached "")
  qlz_collect_links(${target} reached)
  foreach(lib IN LISTS reached)
    if(lib IN_LIST QLZ_SCREEN_TARGETS OR lib MATCHES "curses|tinfo" OR
       (CURSES_LIBRARIES AND lib IN_LIST CURSES_LIBRARIES))
      message(FATAL_ERROR "${target} must not depend on ${lib}: the catalog core knows no screen")
    endif()
  endforeach()
endfunction()

# qlz_check_no_curses(target): the same for the terminal library alone, for the tools that
# build on the screen code but never open a terminal.
function(qlz_check_no_curses target)
  set(reached "")
  qlz_collect_links(${target} reached)
  foreach(lib IN LISTS reached)
    if(lib STREQUAL "qlz_platform_ncurses" OR lib MATCHES "curses|tinfo" OR
       (CURSES_LIBRARIES AND lib IN_LIST CURSES_LIBRARIES))
      message(FATAL_ERROR "${target} must not depend on ${lib}: it opens no terminal")
    endif()
  endforeach()
endfunction()

# qlz_check_knows_no_caller(folder): stops the configure step when a source of folder
# includes the dialogs' registry of screen-library items or a header of a layer above it.
# The widgets draw what their callers hand them and name none of them.
function(qlz_check_knows_no_caller folder)
  file(GLOB sources ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} hits REGEX
      "^#include \"(screen/library_items\\.h|dialogs/|editor/|search/|reports/|shell/|catalog/)")
    if(hits)
      message(FATAL_ERROR "${source} must not include ${hits}: the widgets know no caller")
    endif()
  endforeach()
endfunction()
