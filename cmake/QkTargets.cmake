# qk_add_library(NAME DIR [DEPS ...]): a static library made of every .cpp and
# .h below DIR. Headers are included from the project root ("platform/xml/xml.h").
function(qk_add_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qk_autogen_tracks_headers(${name} "${srcs}")
endfunction()

# With Ninja, moc's step only re-runs when a file it already knew changes, so
# a header that gains Q_OBJECT (after a rebase, say) is never moc'ed and the
# link fails on a missing vtable. Making every header a dependency of the
# step re-scans on any header change.
function(qk_autogen_tracks_headers name srcs)
  set(headers ${srcs})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  if(headers)
    set_property(TARGET ${name} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${headers})
  endif()
endfunction()

# qk_add_test_suite(NAME DIR [DEPS ...]): one GoogleTest executable per test
# folder. Suites are labelled by name: a suite whose name ends in "Gui" gets
# the label gui, "Server" server, "E2E" e2e (several of these can stack).
function(qk_add_test_suite name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/common/test_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qk_testsupport GTest::gtest GTest::gmock)
  qk_autogen_tracks_headers(${name} "${srcs}")
  target_compile_definitions(${name} PRIVATE
      QK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QK_BINARY_DIR="${PROJECT_BINARY_DIR}"
      QK_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  set(env "QT_QPA_PLATFORM=offscreen")
  gtest_discover_tests(${name}
      TEST_FILTER "-*Gui.*:*Server.*:*E2E.*"
      PROPERTIES ENVIRONMENT "${env}" LABELS "unit"
      DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${name}
      TEST_FILTER "*Gui.*"
      PROPERTIES ENVIRONMENT "${env}" LABELS "gui"
      DISCOVERY_TIMEOUT 60)
  # Server suites share the run's MariaDB server (tests/CMakeLists.txt).
  gtest_discover_tests(${name}
      TEST_FILTER "*Server.*"
      PROPERTIES ENVIRONMENT "${env}" LABELS "server" FIXTURES_REQUIRED "mariadb"
      DISCOVERY_TIMEOUT 60)
  # Decks run end to end may open a MariaDB connection too.
  gtest_discover_tests(${name}
      TEST_FILTER "*E2E.*"
      PROPERTIES ENVIRONMENT "${env}" LABELS "e2e" FIXTURES_REQUIRED "mariadb"
      DISCOVERY_TIMEOUT 60)
endfunction()
