# Helpers shared by every folder.

# Strict warnings on our own code only.
function(brv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# brv_library(NAME name [SHARED|STATIC|OBJECT|MODULE] [HIDDEN] SOURCES a.cpp ...
#             [PUBLIC libs...] [PRIVATE libs...] [INCLUDES dirs...])
# One of our libraries: the project root on its include path (for users
# too), the strict warnings, and with HIDDEN only what is marked BRV_EXPORT
# (plat/base/export.h) visible, nothing of the static libraries linked in.  INCLUDES are
# private include folders (an outside library's headers).
function(brv_library)
  cmake_parse_arguments(L "SHARED;STATIC;OBJECT;MODULE;HIDDEN" "NAME" "SOURCES;PUBLIC;PRIVATE;INCLUDES" ${ARGN})
  set(kind STATIC)
  foreach(k SHARED OBJECT MODULE)
    if(L_${k})
      set(kind ${k})
    endif()
  endforeach()
  add_library(${L_NAME} ${kind} ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  if(L_INCLUDES)
    target_include_directories(${L_NAME} PRIVATE ${L_INCLUDES})
  endif()
  if(L_PUBLIC)
    target_link_libraries(${L_NAME} PUBLIC ${L_PUBLIC})
  endif()
  if(L_PRIVATE)
    target_link_libraries(${L_NAME} PRIVATE ${L_PRIVATE})
  endif()
  if(L_HIDDEN)
    set_target_properties(${L_NAME} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # The static libraries linked in stay inside too.
    if(NOT kind STREQUAL "STATIC" AND NOT kind STREQUAL "OBJECT")
      target_link_options(${L_NAME} PRIVATE "LINKER:--exclude-libs,ALL"
                          "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/local_std.map")
      set_property(TARGET ${L_NAME} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/local_std.map)
    endif()
  endif()
  brv_warnings(${L_NAME})
endfunction()

# brv_exports_test(TARGET lib [EXPORTS entry...] [CLASSES ns::Class...]
#                  [FUNCTIONS ns::function...])
# A unit test that the shared library's dynamic symbols are its entry points
# (C names), the C++ classes its users use (whole: members, vtable,
# typeinfo) and its C++ functions outside classes, and nothing else (nm -D).
function(brv_exports_test)
  cmake_parse_arguments(E "" "TARGET" "EXPORTS;CLASSES;FUNCTIONS" ${ARGN})
  string(REPLACE ";" "," exports "${E_EXPORTS}")
  string(REPLACE ";" "|" classes "${E_CLASSES}")
  string(REPLACE ";" "|" functions "${E_FUNCTIONS}")
  set(sanitized 0)
  if(BRV_SANITIZE OR BRV_FUZZ)
    set(sanitized 1)
  endif()
  add_test(NAME ${E_TARGET}_exports
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${E_TARGET}> -DEXPORTS=${exports} -DSANITIZED=${sanitized}
            "-DCLASSES=${classes}" "-DFUNCTIONS=${functions}"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake)
  set_tests_properties(${E_TARGET}_exports PROPERTIES LABELS unit)
endfunction()

# brv_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 LABELS unit [x11 net tool slow]
#          [LOCKS resource...])
# One GoogleTest program; every test in it is registered with ctest under the
# given labels.  Tests run with the offscreen Qt platform unless a label asks
# for a display.
function(brv_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  # The libraries' unit tests, not the programs' (recorder/, recording/, editor/).
  if("unit" IN_LIST T_LABELS AND NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "/(recorder|recording|editor)(/|$)")
    set_property(GLOBAL APPEND PROPERTY BRV_UNIT_TEST_PROGRAMS ${T_NAME})
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} brv_test_support)
  brv_warnings(${T_NAME})
  # Tests that play into or listen to the shared speakers, or add devices to
  # the shared sound server, take a lock, so that one test's tone is never
  # heard by another and a device list is never read while another test
  # changes it.
  set(locks)
  if(T_LOCKS)
    set(locks RESOURCE_LOCK "${T_LOCKS}")
  endif()
  # The discovered tests' properties pass through a generated script as one
  # flat list: a list value must keep its separators escaped, or a second
  # label becomes a property name and the timeout and environment are lost.
  string(REPLACE ";" "\\\\\\\\\\\\\\\\;" labels "${T_LABELS}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${locks})
endfunction()

# Fuzz targets need clang's libFuzzer; build.sh builds them in a clang tree of
# their own (target `fuzzers`) and runs the ctest entries whose names end in
# "_fuzz".  brv_fuzzer(NAME n SOURCES ... LIBS ...) does nothing under gcc.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_custom_target(fuzzers)
endif()
# BRV_FUZZ (build.sh sets it for the fuzz tree): every library the fuzzers
# link is built with coverage and the sanitizers too, so that the fuzzers
# steer by and check the code they test, not only their own harness.
option(BRV_FUZZ "instrument all code for the fuzz targets (clang only)" OFF)
if(BRV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BRV_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
function(brv_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  brv_warnings(${F_NAME})
  add_dependencies(fuzzers ${F_NAME})
endfunction()

# BRV_SANITIZE (build.sh's asan and tsan modes set it, each in a build folder
# of its own): the sanitizers to build everything with, as -fsanitize takes
# them ("address,undefined" or "thread").  A sanitizer's finding ends the
# program with an error, so a test that meets one fails.
set(BRV_SANITIZE "" CACHE STRING "sanitizers for every target (address,undefined or thread)")
if(BRV_SANITIZE)
  add_compile_options(-fsanitize=${BRV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${BRV_SANITIZE})
endif()

# Target `unit_tests`: what the libraries' tests labelled unit need and no
# more (the sanitizer modes build only it; the programs' tests are left
# unbuilt there, and ctest runs what was built): their programs, every shared library and
# outside program (loaded or started by name), and the installation data.
function(brv_collect_runtime dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY" OR
       (type STREQUAL "EXECUTABLE" AND dir MATCHES "/plat/"))
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    brv_collect_runtime(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
function(brv_unit_tests_target)
  get_property(programs GLOBAL PROPERTY BRV_UNIT_TEST_PROGRAMS)
  brv_collect_runtime(${PROJECT_SOURCE_DIR} runtime)
  add_custom_target(unit_tests)
  add_dependencies(unit_tests ${programs} ${runtime} brv_data)
endfunction()
