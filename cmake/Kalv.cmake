# kalv_expose(<target> <PUBLIC|INTERFACE|PRIVATE> <folder>): lets <target>
# (and, for PUBLIC or INTERFACE, whoever links it) write
# #include "<folder>/name.h" for the headers of <folder>, and for no other
# folder of the source tree. The include root is a directory of the build
# tree that holds a single link to <folder>, so a layer sees the headers of
# exactly the libraries it links.
function(kalv_expose target scope folder)
  string(REPLACE "/" "_" key ${folder})
  set(root ${CMAKE_BINARY_DIR}/include/${key})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# kalv_unit_tests(<module> <libs...>): one GoogleTest executable from
# tests/unit/<module>/*_test.cc, linked with the given libraries. The tests
# may include the shared test helpers as "tests/unit/<module>/name.h".
function(kalv_unit_tests module)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/${module}/*_test.cc)
  if(NOT srcs)
    message(FATAL_ERROR "kalv_unit_tests(${module}): no tests/unit/${module}/*_test.cc")
  endif()
  add_executable(${module}_tests ${srcs})
  target_link_libraries(${module}_tests PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  kalv_expose(${module}_tests PRIVATE tests/unit)
  target_compile_definitions(${module}_tests PRIVATE
    KALV_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${module}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()
