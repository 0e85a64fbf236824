# ctest labels for the gtest tests, so that a part of them can run alone:
#   quick  the engine's, the host's and the page's parts, in process
#   game   the game's rules and scenes on the real content, in process
#   e2e    the host binary started, or whole runs played
#   slow   hosts killed and long runs watched (tests/reliability)
#
# Two modes. After each build (cmake -P with BK_TESTS, the test binary, and BK_FOLDERS): the
# binary's JSON listing becomes BK_FOLDERS, which names the folder under tests/ of each suite.
# At ctest time (included after the discovered tests, BK_FOLDERS set): each test gets its
# suite's label.

# Named by what they do wherever they live; a suite matching one of these is e2e.
set(bk_e2e_suites "EndToEnd$" "^HostAutoplay$" "^AutoplayPlaysWell$" "AutoplaySameSeed$"
                  "^TundrelPlaythrough$")

if(DEFINED BK_TESTS)
  set(list "${BK_FOLDERS}.json")
  execute_process(COMMAND "${BK_TESTS}" --gtest_list_tests "--gtest_output=json:${list}"
                  OUTPUT_QUIET RESULT_VARIABLE listed TIMEOUT 60)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${BK_TESTS} --gtest_list_tests: ${listed}")
  endif()
  file(READ "${list}" listing)
  string(JSON suites LENGTH "${listing}" testsuites)
  set(lines "")
  math(EXPR last "${suites} - 1")
  foreach(i RANGE ${last})
    string(JSON suite GET "${listing}" testsuites ${i} name)
    string(JSON file GET "${listing}" testsuites ${i} testsuite 0 file)
    string(REGEX REPLACE ".*/tests/([^/]+)/[^/]+$" "\\1" folder "${file}")
    string(APPEND lines "set([==[bk_folder_${suite}]==] [==[${folder}]==])\n")
  endforeach()
  file(WRITE "${BK_FOLDERS}" "${lines}")
  return()
endif()

if(NOT EXISTS "${BK_FOLDERS}")
  message(WARNING "no ${BK_FOLDERS}: the tests have no labels until bk_tests is built")
  return()
endif()
include("${BK_FOLDERS}")
foreach(test IN LISTS bk_tests_TESTS)
  string(REGEX REPLACE "\\..*" "" suite "${test}")
  set(folder "${bk_folder_${suite}}")
  set(label quick)
  if(folder STREQUAL "game")
    set(label game)
  elseif(folder STREQUAL "reliability")
    set(label slow)
  elseif(folder STREQUAL "")
    message(WARNING "test ${test}: its suite is not in ${BK_FOLDERS}; labelled quick")
  endif()
  string(REGEX REPLACE ".*/" "" plainSuite "${suite}")
  foreach(pattern IN LISTS bk_e2e_suites)
    if(plainSuite MATCHES "${pattern}")
      set(label e2e)
    endif()
  endforeach()
  set_tests_properties("${test}" PROPERTIES LABELS ${label})
endforeach()
