# karst_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per module; ctest runs it as one test so that
# the suite stays fast to start.
function(karst_add_test name)
  if(NOT KARST_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KARST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# karst_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(karst_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# Qt targets share one precompiled header of the heavy Qt includes.
function(karst_qt_pch target)
  target_precompile_headers(${target} PRIVATE <QtWidgets/QtWidgets>)
endfunction()
