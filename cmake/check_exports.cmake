# cmake -DLIB=path -DEXPORTS=a,b,c [-DCLASSES=ns::A|ns::B] [-DFUNCTIONS=ns::f|ns::g]
#       -P check_exports.cmake
# Fails unless the shared library's dynamic symbol table defines exactly the
# given entry points, besides what the linker adds (the section bounds) and
# the type descriptions of plain function types that std::function leaves
# with vague linkage (and a sanitizer build's own: with -DSANITIZED=1 any
# type description, as the vptr check emits those of outside classes such as
# Qt's; the plain build checks them).
# EXPORTS are symbol names as they stand (the C entry points).  CLASSES are
# C++ classes shown whole: their members, vtable, typeinfo, VTT and thunks
# (by demangled name).  FUNCTIONS are C++ functions or variables outside a
# class, every overload of the name.  Each name given must define at least
# one symbol; a symbol that none of them explains fails the test.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" EXPORTS "${EXPORTS}")
string(REPLACE "|" ";" CLASSES "${CLASSES}")
string(REPLACE "|" ";" FUNCTIONS "${FUNCTIONS}")

function(read_table out)
  execute_process(COMMAND nm -D --defined-only --format=posix ${ARGN} ${LIB}
    OUTPUT_VARIABLE table RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIB}: ${err}")
  endif()
  string(REGEX REPLACE "\\[abi:[a-z0-9]+\\]" "" table "${table}")
  # Brackets and semicolons in demangled names would upset CMake's lists.
  string(REPLACE "[" "<" table "${table}")
  string(REPLACE "]" ">" table "${table}")
  string(REPLACE ";" "," table "${table}")
  string(REPLACE "\n" ";" lines "${table}")
  set(names)
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    # posix format: name, type, value[, size]; a demangled name has spaces.
    string(REGEX REPLACE " [A-Za-z] [0-9a-f]+( [0-9a-f]+)? *$" "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
read_table(mangled)
read_table(demangled --demangle)
list(LENGTH mangled count)
list(LENGTH demangled dcount)
if(NOT count EQUAL dcount)
  message(FATAL_ERROR "nm listed ${count} symbols of ${LIB} but ${dcount} demangled")
endif()

# What a demangled symbol belongs to: "vtable for A::B" to A::B, a member
# "A::B::f(int)" to A::B, a function "A::f(int)" to A::f.
function(owners demangled class_out function_out)
  string(REGEX REPLACE "^(vtable|VTT|typeinfo|typeinfo name|construction vtable) for " "" d "${demangled}")
  if(NOT d STREQUAL demangled)
    string(REGEX REPLACE "-in-.*$" "" d "${d}")
    set(${class_out} "${d}" PARENT_SCOPE)
    set(${function_out} "" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "^(non-virtual thunk to |virtual thunk to |covariant return thunk to |guard variable for )+" "" d "${demangled}")
  # The name before its parameters (an operator's own parentheses aside).
  string(REGEX REPLACE "^([^(]*operator\\(\\)|[^(]*)\\(.*$" "\\1" name "${d}")
  # A function's own qualified name; the class is what precedes the last ::
  # outside template arguments (no templates among our exports).
  set(${function_out} "${name}" PARENT_SCOPE)
  string(REGEX MATCH "^(.*)::[^:]+$" m "${name}")
  set(${class_out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(extra)
set(seen)
math(EXPR last "${count} - 1")
if(count GREATER 0)
  foreach(i RANGE ${last})
    list(GET mangled ${i} name)
    list(GET demangled ${i} pretty)
    if(name MATCHES "^(__bss_start|_edata|_end|_init|_fini)$" OR name MATCHES "^_ZT[IS]P?F" OR
       name MATCHES "^_*(asan|odr_asan|tsan|ubsan|sanitizer)" OR
       (SANITIZED AND name MATCHES "^_ZT[IS]"))
      continue()
    endif()
    if(name IN_LIST EXPORTS)
      list(APPEND seen "${name}")
      continue()
    endif()
    owners("${pretty}" class function)
    set(explained FALSE)
    foreach(c IN LISTS CLASSES)
      # The class itself or anything nested in it (a local static of a member).
      if(class STREQUAL c OR class MATCHES "^${c}::" OR function MATCHES "^${c}::")
        list(APPEND seen "${c}")
        set(explained TRUE)
      endif()
    endforeach()
    if(NOT explained AND function IN_LIST FUNCTIONS)
      list(APPEND seen "${function}")
      set(explained TRUE)
    endif()
    if(NOT explained)
      list(APPEND extra "${name} (${pretty})")
    endif()
  endforeach()
endif()
set(missing ${EXPORTS} ${CLASSES} ${FUNCTIONS})
if(seen)
  list(REMOVE_ITEM missing ${seen})
endif()
if(extra OR missing)
  list(LENGTH extra n)
  string(REPLACE ";" "\n  " extra "${extra}")
  # As a notice: an error message is re-wrapped to the terminal's width,
  # which would split the lines tests match on.
  message(NOTICE "${LIB}: ${n} symbols beyond its interface:\n  ${extra}\nmissing from it: ${missing}")
  message(FATAL_ERROR "${LIB} defines more or less than its interface")
endif()
