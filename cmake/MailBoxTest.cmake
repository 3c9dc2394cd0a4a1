# mb_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [KEYRING] [SERIAL] [WEBENGINE])
# Every test runs through tests/run-test.sh, which gives it a private HOME and XDG_* folders,
# the offscreen platform, and (KEYRING) a session bus with an unlocked Secret Service.
# WEBENGINE: the test makes a web view. Under the sanitizers the web engine frees some of its own
# objects through a base without a virtual destructor and keeps caches to the end; neither is ours
# to fix, so those two reports are silenced for such tests only (see tests/maildoc_display/webengine.supp).
function(mb_add_test)
  cmake_parse_arguments(T "KEYRING;SERIAL;WEBENGINE" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  target_compile_definitions(${T_NAME} PRIVATE
    MB_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MB_BINARY_DIR="${PROJECT_BINARY_DIR}"
    MB_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  mb_warnings(${T_NAME})
  set(wrap ${PROJECT_SOURCE_DIR}/tests/run-test.sh)
  if(T_KEYRING)
    set(flags --keyring)
  else()
    set(flags)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${wrap} ${flags} $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_SERIAL)
    set_tests_properties(${T_NAME} PROPERTIES RUN_SERIAL TRUE)
  endif()
  if(T_WEBENGINE)
    set(supp ${PROJECT_SOURCE_DIR}/tests/maildoc_display/webengine.supp)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT
      "ASAN_OPTIONS=new_delete_type_mismatch=0;LSAN_OPTIONS=suppressions=${supp}:print_suppressions=0")
  endif()
endfunction()
