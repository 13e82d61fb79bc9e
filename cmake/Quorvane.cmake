# Shared build helpers: one static library per subsystem folder, one test
# program per test folder, warnings and sanitizers applied the same way everywhere.

# Debug information is most of what the linker writes and a good part of what the
# compiler does; a build whose programs nobody will step through (CI's default
# build) turns it off.
option(QV_DEBUG_INFO "Build with the build type's debug information" ON)
if(NOT QV_DEBUG_INFO)
  add_compile_options(-g0)
endif()

# mold links the large test programs many times faster than the system linker.
option(QV_MOLD "Link with mold where it is installed" ON)
if(QV_MOLD)
  find_program(QV_MOLD_PROGRAM mold)
  if(QV_MOLD_PROGRAM)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

if(QV_SANITIZE)
  add_compile_options(-fsanitize=${QV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${QV_SANITIZE})
endif()

# In the fuzz build every library carries the coverage instrumentation, so the
# fuzzers are guided by the code they test; only the fuzz programs link the
# libFuzzer driver itself (-fsanitize=fuzzer, see fuzz/CMakeLists.txt).
if(QV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Precompiled headers: the system headers that most sources of a kind include,
# parsed once per library or test program instead of once per source. Qt's go
# only to window code (its libraries and test programs); the headless layers
# get the standard library's, their tests GoogleTest's as well and, with the
# fakes, cpp-httplib's.
option(QV_PCH "Precompile the system headers most sources include" ON)
set(QV_PCH_STD <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstring> <filesystem> <fstream> <functional>
  <map> <memory> <mutex> <optional> <sstream> <string> <thread> <vector>)
set(QV_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)
set(QV_PCH_FAKES <httplib.h>)
set(QV_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QHBoxLayout> <QHeaderView>
  <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMenu> <QMessageBox> <QMouseEvent> <QPainter> <QPushButton>
  <QString> <QTimer> <QToolButton> <QVBoxLayout> <QWidget>)

# qv_precompile(<target> <header>...): adds the headers to <target>'s precompiled header.
function(qv_precompile target)
  if(QV_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Werror=format -Wno-format-zero-length)
  if(QV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# qv_add_library(<name> [DEPS ...]): builds every .cpp below the current folder
# into the static library qv_<name>; sources are included as "<name>/File.h".
function(qv_add_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(qv_${name} STATIC ${srcs})
  target_include_directories(qv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qv_${name} PUBLIC ${A_DEPS})
  qv_warnings(qv_${name})
  qv_precompile(qv_${name} ${QV_PCH_STD})
endfunction()

# qv_add_test_suite(<name> LIBS ... [LABELS ...]): every .cpp below the current
# folder becomes the test program test_<name>; each GoogleTest case is a ctest test.
function(qv_add_test_suite name)
  cmake_parse_arguments(A "" "" "LIBS;LABELS" ${ARGN})  # LABELS kept for callers; the suite name is the label
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  qv_warnings(test_${name})
  # GCC takes the if/else inside GoogleTest's assertions, written after a bare
  # if, for an ambiguous else once the assertions come from a precompiled header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(test_${name} PRIVATE -Wno-dangling-else)
  endif()
  qv_precompile(test_${name} ${QV_PCH_STD} ${QV_PCH_TEST})
  if(qv_fakes IN_LIST A_LIBS)
    qv_precompile(test_${name} ${QV_PCH_FAKES})
  endif()
  # No test reaches the computer's own system bus (its clock, its power):
  # those that need one start a private bus with mocked services.
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${name}" TIMEOUT 300
    ENVIRONMENT "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/quorvane-tests-use-a-private-bus")
endfunction()

# qv_tests_properties(<target> REGEX <regex> PROPERTIES ...): sets ctest properties
# (PROCESSORS, RESOURCE_LOCK, ...) on the GoogleTest cases of <target> whose names
# match. The cases are known only once ctest reads the discovered list, so this
# adds a file that ctest reads right after that list.
function(qv_tests_properties target)
  cmake_parse_arguments(A "" "REGEX" "PROPERTIES" ${ARGN})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  list(JOIN A_PROPERTIES " " properties)
  file(WRITE ${file}
    "foreach(test IN LISTS ${target}_TESTS)\n"
    "  if(test MATCHES \"${A_REGEX}\")\n"
    "    set_tests_properties(\"\${test}\" PROPERTIES ${properties})\n"
    "  endif()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Adds each named folder of the current directory that exists and has a CMakeLists.txt.
macro(qv_add_subsystems)
  foreach(sub ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endmacro()

# qv_add_qt_library(<name> [DEPS ...]): a window-layer library (Qt 6 Widgets, moc on)
# from every .cpp below the current folder; nothing is made while the folder has none.
function(qv_add_qt_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    return()
  endif()
  add_library(qv_${name} STATIC ${srcs})
  set_target_properties(qv_${name} PROPERTIES AUTOMOC ON)
  target_include_directories(qv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qv_${name} PUBLIC ${A_DEPS})
  qv_warnings(qv_${name})
  qv_precompile(qv_${name} ${QV_PCH_STD} ${QV_PCH_QT})
endfunction()

# qv_add_qt_test_suite(<name> LIBS ...): like qv_add_test_suite for window code; the
# program gets moc, Qt Test, and QV_SCREENS_DIR (the build folder's screens/) for the
# screenshots the window tests save. Nothing is made while the folder has no .cpp.
function(qv_add_qt_test_suite name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  qv_add_test_suite(${name} LIBS ${A_LIBS} Qt6::Widgets Qt6::Test)
  set_target_properties(test_${name} PROPERTIES AUTOMOC ON)
  qv_precompile(test_${name} ${QV_PCH_QT} <QTest>)
  target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtTestSupport.cpp)
  target_compile_definitions(test_${name} PRIVATE QV_SCREENS_DIR="${PROJECT_BINARY_DIR}/screens")
endfunction()
