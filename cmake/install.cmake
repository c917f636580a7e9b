# What `cmake --install build --prefix P` gives: the programs, their
# libraries and the installation data in one program folder P/lib/brivanta
# (the programs find their libraries and data beside them, as in build/bin),
# a launcher per program in P/bin, desktop entries and the MIME types of the
# suite's files under P/share.
set(BRV_INSTALL_DIR lib/brivanta)
set(BRV_INSTALL_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/install)

# brv_program(target [LAUNCHER] [DESKTOP NAME text COMMENT text [CATEGORIES list]
#             [MIME types...]])
# Installs a program into the program folder.  LAUNCHER adds P/bin/<target>;
# DESKTOP adds a desktop entry that starts the launcher (and implies it), in
# the menu's categories (a recorder's unless given).
function(brv_program target)
  cmake_parse_arguments(P "LAUNCHER;DESKTOP" "NAME;COMMENT" "MIME;CATEGORIES" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${BRV_INSTALL_DIR})
  if(NOT P_LAUNCHER AND NOT P_DESKTOP)
    return()
  endif()
  set(BRV_PROGRAM ${target})
  set(launcher ${CMAKE_BINARY_DIR}/install/bin/${target})
  configure_file(${BRV_INSTALL_TEMPLATES}/launcher.sh.in ${launcher} @ONLY)
  install(PROGRAMS ${launcher} DESTINATION bin)
  if(NOT P_DESKTOP)
    return()
  endif()
  string(TOLOWER "brivanta-${target}" id)
  set(BRV_DESKTOP_NAME "${P_NAME}")
  set(BRV_DESKTOP_COMMENT "${P_COMMENT}")
  set(BRV_DESKTOP_ICON ${id})
  if(NOT P_CATEGORIES)
    set(P_CATEGORIES AudioVideo Recorder)
  endif()
  list(JOIN P_CATEGORIES ";" BRV_DESKTOP_CATEGORIES)
  list(JOIN P_MIME ";" BRV_DESKTOP_MIME)
  if(BRV_DESKTOP_MIME)
    set(BRV_DESKTOP_MIME "MimeType=${BRV_DESKTOP_MIME};")
  endif()
  # The entry names the launcher by its installed path, known only when
  # installing (`--prefix`); the placeholder is filled in then.
  set(BRV_DESKTOP_EXEC "@BRV_DESKTOP_EXEC@")
  set(partial ${CMAKE_BINARY_DIR}/install/${id}.desktop.in)
  set(entry ${CMAKE_BINARY_DIR}/install/share/applications/${id}.desktop)
  configure_file(${BRV_INSTALL_TEMPLATES}/program.desktop.in ${partial} @ONLY)
  install(CODE "set(BRV_PARTIAL \"${partial}\")
    set(BRV_ENTRY \"${entry}\")
    set(BRV_TARGET ${target})
    include(\"${BRV_INSTALL_TEMPLATES}/desktop_entry.cmake\")")
  install(FILES ${entry} DESTINATION share/applications)
  install(FILES ${CMAKE_BINARY_DIR}/data/pictures/icons/${target}.png
    DESTINATION share/icons/hicolor/48x48/apps RENAME ${id}.png)
endfunction()

# Every shared library of ours outside the tests' folders goes into the
# program folder: the programs bind most of them by name at run time.
function(brv_collect_libraries dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  if(NOT dir MATCHES "/tests(/|$)")
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        list(APPEND found ${t})
      endif()
    endforeach()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    brv_collect_libraries(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(brv_install_libraries)
  brv_collect_libraries(${PROJECT_SOURCE_DIR} libs)
  install(TARGETS ${libs} LIBRARY DESTINATION ${BRV_INSTALL_DIR})
  install(FILES ${BRV_INSTALL_TEMPLATES}/brivanta-mime.xml DESTINATION share/mime/packages RENAME brivanta.xml)
  # The desktop reads new MIME types and entries from its caches; refreshed
  # when installing for real (not into a staging DESTDIR).
  install(CODE "
    if(NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
      return()
    endif()
    find_program(BRV_UPDATE_MIME update-mime-database)
    if(BRV_UPDATE_MIME)
      execute_process(COMMAND \${BRV_UPDATE_MIME} \"\${CMAKE_INSTALL_PREFIX}/share/mime\" OUTPUT_QUIET ERROR_QUIET)
    endif()
    find_program(BRV_UPDATE_DESKTOP update-desktop-database)
    if(BRV_UPDATE_DESKTOP)
      execute_process(COMMAND \${BRV_UPDATE_DESKTOP} \"\${CMAKE_INSTALL_PREFIX}/share/applications\" OUTPUT_QUIET ERROR_QUIET)
    endif()
  ")
endfunction()
