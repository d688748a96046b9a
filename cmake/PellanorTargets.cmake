# Shared compile settings and the helpers every folder uses to declare its
# libraries, tests, fuzz targets and benchmarks.

add_library(pellanor_warnings INTERFACE)
target_compile_options(pellanor_warnings INTERFACE -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Our code builds without warnings; the GCC build keeps it that way.
  target_compile_options(pellanor_warnings INTERFACE -Werror)
endif()

if(PELLANOR_SANITIZE)
  add_compile_options(-fsanitize=${PELLANOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PELLANOR_SANITIZE})
endif()
if(PELLANOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PELLANOR_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# pellanor_own_include_root(VAR FOLDER): an include folder that holds only the
# source folder FOLDER (as <root>/FOLDER), so that code built against it finds
# "FOLDER/..." and nothing else of the project: a stray include fails to
# compile.
function(pellanor_own_include_root out folder)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${folder})
  if(NOT EXISTS ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# Every target is built as a unity build: files share the Qt and gtest
# headers that take most of a file's compile time, so a few files compiled
# as one cost little more than one. A file's own helpers stay in its
# anonymous namespace under names no other file of its target uses; GCC's
# warning about a class built on such a helper in another file of the batch
# does not apply here.
option(PELLANOR_UNITY_BUILD "Build every target as unity builds of up to eight files" ON)
if(PELLANOR_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(pellanor_warnings INTERFACE -Wno-subobject-linkage)
  endif()
endif()

# pellanor_library(NAME [STATIC|SHARED] [OWN_FOLDER_ONLY] SOURCES ... [LIBS ...])
# OWN_FOLDER_ONLY: the library and its users see only its own folder through
# it (pellanor_own_include_root), not the whole tree.
function(pellanor_library name)
  cmake_parse_arguments(ARG "SHARED;OWN_FOLDER_ONLY" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE pellanor_warnings ${ARG_LIBS} PUBLIC ${ARG_PUBLIC_LIBS})
  if(ARG_OWN_FOLDER_ONLY)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    pellanor_own_include_root(root ${folder})
    target_include_directories(${name} PUBLIC ${root})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# Aggregate targets per test label, so a build configuration can build just
# the tests it runs (the sanitizer build builds only "lib" and "fuzz").
foreach(label all lib gui fuzz tsan)
  add_custom_target(tests_${label})
endforeach()
function(_pellanor_attach_labels target)
  foreach(label IN LISTS ARGN)
    if(NOT TARGET tests_${label})
      add_custom_target(tests_${label})
    endif()
    add_dependencies(tests_${label} ${target})
  endforeach()
endfunction()

# pellanor_gtest(NAME SOURCES ... [LIBS ...] [LABELS lib tsan ...] [GUI])
# GUI: the test main creates a QGuiApplication (fonts, QPainter on text).
# Every test runs with the offscreen platform.
function(pellanor_gtest name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    set(main_lib pellanor_gtest_gui_main)
  else()
    set(main_lib GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE pellanor_warnings ${ARG_LIBS} ${main_lib} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # One CTest entry per test program: its labels and environment are plain
  # lists here, and a program's own output names every case that failed.
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
  _pellanor_attach_labels(${name} all ${ARG_LABELS})
endfunction()

# pellanor_qtest(NAME SOURCES ... [LIBS ...]): a QtTest program (widgets).
function(pellanor_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pellanor_warnings ${ARG_LIBS} Qt6::Test Qt6::Widgets)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "gui;${ARG_LABELS}" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
  _pellanor_attach_labels(${name} all gui ${ARG_LABELS})
endfunction()

# pellanor_fuzzer(NAME SOURCES ... [LIBS ...] [CORPUS dir] [SEEDS_FROM program]
# [MEMORY_MB n]): built only in the fuzzing configuration; CTest runs it
# briefly over its corpus. SEEDS_FROM: a program of the tests that writes
# seeds into a folder given to it, run before the fuzzer. MEMORY_MB: the run
# fails on a process that grows past it, or on one allocation of half of it
# (memory amplification); 2048 when not given.
function(pellanor_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;SECONDS;SEEDS_FROM;MEMORY_MB" "SOURCES;LIBS" ${ARGN})
  if(NOT PELLANOR_FUZZ)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pellanor_warnings ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  set(seed_args)
  if(ARG_CORPUS)
    set(seed_args ${ARG_CORPUS})
  endif()
  if(ARG_SEEDS_FROM)
    set(seeds ${CMAKE_CURRENT_BINARY_DIR}/${name}_seeds)
    list(APPEND seed_args ${seeds})
    add_test(NAME ${name}_seeds COMMAND ${ARG_SEEDS_FROM} ${seeds})
    set_tests_properties(${name}_seeds PROPERTIES LABELS fuzz FIXTURES_SETUP ${name}_seeds)
    _pellanor_attach_labels(${ARG_SEEDS_FROM} fuzz)
  endif()
  if(NOT ARG_MEMORY_MB)
    set(ARG_MEMORY_MB 2048)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-fuzzer.sh $<TARGET_FILE:${name}> ${ARG_SECONDS} ${work} ${seed_args})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300 ENVIRONMENT "PELLANOR_FUZZ_MEMORY_MB=${ARG_MEMORY_MB}")
  if(ARG_SEEDS_FROM)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${name}_seeds)
  endif()
  _pellanor_attach_labels(${name} fuzz)
endfunction()

# pellanor_benchmark(NAME SOURCES ... [LIBS ...]): the benchmarks of SOURCES with
# the shared main of bench/.
function(pellanor_benchmark name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  # WIDGETS: the shared main makes a QApplication (benchmarks of windows).
  if(ARG_WIDGETS)
    set(bench_main pellanor_bench_widgets_main)
  else()
    set(bench_main pellanor_bench_main)
  endif()
  target_link_libraries(${name} PRIVATE pellanor_warnings ${ARG_LIBS} ${bench_main} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# A screenshot program (CTest label "screenshots"): writes its PNG files into
# <build>/screenshots on the offscreen platform.
function(pellanor_screenshots name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pellanor_warnings ${ARG_LIBS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "screenshots" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
  _pellanor_attach_labels(${name} all screenshots)
endfunction()
