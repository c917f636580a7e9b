# cmake -DLIB=path -DEXPORTS=a,b,c -P check_exports.cmake
# Fails unless the shared library's dynamic symbol table defines exactly the
# given entry points, besides what the linker adds (the section bounds) and
# the type descriptions of plain function types that std::function leaves
# with vague linkage (and a sanitizer build's own).
string(REPLACE "," ";" EXPORTS "${EXPORTS}")
execute_process(COMMAND nm -D --defined-only --format=posix ${LIB}
  OUTPUT_VARIABLE table RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}: ${err}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(found)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE " .*" "" name "${line}")
  if(name MATCHES "^(__bss_start|_edata|_end|_init|_fini)$" OR name MATCHES "^_ZT[IS]P?F" OR
     name MATCHES "^_*(asan|odr_asan|tsan|ubsan|sanitizer)")
    continue()
  endif()
  list(APPEND found ${name})
endforeach()
set(extra ${found})
list(REMOVE_ITEM extra ${EXPORTS})
set(missing ${EXPORTS})
if(found)
  list(REMOVE_ITEM missing ${found})
endif()
if(extra OR missing)
  list(LENGTH extra n)
  message(FATAL_ERROR "${LIB}: ${n} symbols beyond its entry points: ${extra}\nmissing entry points: ${missing}")
endif()
