# Every name of a sanitizer-pass selection (tests/CMakeLists.txt) still matches a test of its
# binary: a renamed test would otherwise drop out of the pass without a word.
#   cmake -DBINARY=<test binary> -DPATTERNS=<a;b;...> -P sanitizer_selection.cmake
set(missing)
foreach(pattern IN LISTS PATTERNS)
  string(REGEX REPLACE "^-" "" name "${pattern}")
  execute_process(COMMAND ${BINARY} --gtest_list_tests --gtest_filter=${name}
                  OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  # The listing names the suite on a line of its own, then each test indented under it.
  if(NOT status EQUAL 0 OR NOT listed MATCHES "\n  [A-Za-z0-9_]")
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the sanitizer pass names tests that do not exist: ${missing}")
endif()
list(LENGTH PATTERNS count)
message(STATUS "${count} names of the sanitizer pass's selection each match a test")
