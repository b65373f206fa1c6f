# kiv_add_test(NAME <exe> LABELS <label...> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; every case becomes a CTest test carrying the given labels
# (the first label is the directory the test lives in).
function(kiv_add_test)
  cmake_parse_arguments(T "" "NAME" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS "${T_LABELS}"
    ENVIRONMENT "KIV_SOURCE_DIR=${CMAKE_SOURCE_DIR};KIV_BINARY_DIR=${CMAKE_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
