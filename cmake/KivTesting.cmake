# kiv_add_test(NAME <exe> LABELS <label...> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; every case becomes a CTest test carrying the given labels
# (the first label is the directory the test lives in).
function(kiv_add_test)
  cmake_parse_arguments(T "" "NAME" "LABELS;SOURCES;LIBS" ${ARGN})
  # Run straight from bin/, a test finds the folders its build came from (see the source).
  if(NOT TARGET kiv_test_folders)
    add_library(kiv_test_folders OBJECT ${PROJECT_SOURCE_DIR}/platform/tests/test_folders_default.cpp)
    target_compile_definitions(kiv_test_folders PRIVATE KIV_SOURCE_DIR_DEFAULT="${CMAKE_SOURCE_DIR}"
                                                        KIV_BINARY_DIR_DEFAULT="${CMAKE_BINARY_DIR}")
    # The main of every test binary: no program a test started outlives the binary.
    add_library(kiv_test_main OBJECT ${PROJECT_SOURCE_DIR}/platform/tests/test_main.cpp
                                     ${PROJECT_SOURCE_DIR}/platform/tests/left_programs.cpp)
    target_link_libraries(kiv_test_main PRIVATE GTest::gtest)
  endif()
  add_executable(${T_NAME} ${T_SOURCES} $<TARGET_OBJECTS:kiv_test_folders> $<TARGET_OBJECTS:kiv_test_main>)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  # The code under test comes optimised from its libraries; the expanded test macros cost a
  # third less to compile at -O1 and run about as fast.
  if(KIV_QUICK_BUILD)
    target_compile_options(${T_NAME} PRIVATE -O1)
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
  # List-valued properties do not survive gtest_discover_tests' PROPERTIES (each list item
  # becomes an argument of its own), so they are set on the discovered tests by a CTest
  # include file that runs after the one listing them in ${T_NAME}_TESTS.
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  file(WRITE ${properties_file}
    "if(${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES\n"
    "    LABELS \"${T_LABELS}\"\n"
    "    ENVIRONMENT \"KIV_SOURCE_DIR=${CMAKE_SOURCE_DIR};KIV_BINARY_DIR=${CMAKE_BINARY_DIR}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()
