# kalv_expose(<target> <PUBLIC|INTERFACE|PRIVATE> <folder>): lets <target>
# (and, for PUBLIC or INTERFACE, whoever links it) write
# #include "<folder>/name.h" for the headers of <folder>, and for no other
# folder of the source tree, not even one inside <folder>: a subfolder
# (view/gl) is a library of its own with its own include root. The include
# root is a directory of the build tree that holds <folder> with a link to
# each of its headers, so a layer sees the headers of exactly the libraries
# it links. A header added later is linked when cmake runs again, which the
# build does by itself (the folder is read with CONFIGURE_DEPENDS).
function(kalv_expose target scope folder)
  string(REPLACE "/" "_" key ${folder})
  set(root ${CMAKE_BINARY_DIR}/include/${key})
  # Start afresh, so that a header moved away is gone from the root too (an
  # older build tree may hold a link to the whole folder here).
  if(IS_SYMLINK ${root}/${folder})
    file(REMOVE ${root}/${folder})
  elseif(EXISTS ${root}/${folder})
    file(REMOVE_RECURSE ${root}/${folder})
  endif()
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# kalv_expose_tree(<target> <scope> <folder>): as kalv_expose, but for
# <folder> with every folder inside it (the tests' shared helpers under
# tests/unit/<module>/).
function(kalv_expose_tree target scope folder)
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
  kalv_expose_tree(${module}_tests PRIVATE tests/unit)
  target_compile_definitions(${module}_tests PRIVATE
    KALV_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${module}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()
