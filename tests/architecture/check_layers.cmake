# Checks the include rules between the folders of the program:
#   cmake -DSOURCE_DIR=<tree> -DQT_WIDGETS_DIR=<QtWidgets include folder> -P check_layers.cmake
# Prints one line per broken rule and fails when there is any. The layers and
# their rules are described in docs/ARCHITECTURE.md; the table below is the
# one place that assigns a folder its layer.
cmake_policy(VERSION 3.25)

# folder=layer; the longest matching folder wins. Each layer has folders of
# its own: a folder listed inside another must share its layer, so the tree
# alone shows the layers.
set(layer_table
  common=0
  platform=1 portlinq=1 typeshelf=1
  model=2 config=2 printing=2
  widgets=3
  design=4 properties=4 print_dialogs=4
  app=5
  tests=9 bench=9)
# The self-test plants more entries here (folder=layer ...).
if(EXTRA_LAYERS)
  list(APPEND layer_table ${EXTRA_LAYERS})
endif()
# Up to this layer a folder must not use Qt Widgets.
set(last_windowless_layer 2)
# Folders of layer 4 that must not include one another: they meet only
# through the hook interfaces of design/.
set(sibling_layer 4)
# Folders that include nothing of the project but their own files.
set(isolated_folders portlinq typeshelf)
# Top-level folders that hold no C++ of the program.
set(ignored_top_folders build out resources scripts cmake docs)

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR must name the source tree")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(table_folders)
foreach(entry IN LISTS layer_table)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 folder)
  list(GET pair 1 layer)
  set(layer_of_${folder} ${layer})
  list(APPEND table_folders ${folder})
endforeach()

# The table folder that holds path (a path below the tree, '/'-separated),
# or empty.
function(folder_of path out)
  set(best "")
  set(best_length 0)
  foreach(folder IN LISTS table_folders)
    string(FIND "${path}/" "${folder}/" at)
    string(LENGTH "${folder}" length)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best ${folder})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(widget_headers)
if(QT_WIDGETS_DIR AND IS_DIRECTORY "${QT_WIDGETS_DIR}")
  file(GLOB widget_headers RELATIVE "${QT_WIDGETS_DIR}" "${QT_WIDGETS_DIR}/Q*")
  list(FILTER widget_headers EXCLUDE REGEX "\\.")
else()
  message(FATAL_ERROR "QT_WIDGETS_DIR must name the QtWidgets include folder")
endif()

set(problems)

# No folder of one layer is nested in a folder of another.
foreach(folder IN LISTS table_folders)
  foreach(outer IN LISTS table_folders)
    string(FIND "${folder}/" "${outer}/" at)
    if(at EQUAL 0 AND NOT folder STREQUAL outer AND NOT layer_of_${folder} EQUAL layer_of_${outer})
      list(APPEND problems "${folder}: a folder of layer ${layer_of_${folder}} inside ${outer}/ of layer ${layer_of_${outer}}")
    endif()
  endforeach()
endforeach()

# Every top-level folder with C++ in it must have a place in the table.
file(GLOB top_entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(top IN LISTS top_entries)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${top}" OR top MATCHES "^\\." OR top IN_LIST ignored_top_folders
     OR top MATCHES "^build")
    continue()
  endif()
  file(GLOB_RECURSE top_sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.cpp")
  foreach(file IN LISTS top_sources)
    folder_of("${file}" folder)
    if(folder STREQUAL "")
      list(APPEND problems "${file}: its folder has no layer in the table of tests/architecture/check_layers.cmake")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.cc" "${SOURCE_DIR}/CMakeLists.txt")
foreach(file IN LISTS sources)
  if(file MATCHES "^(build|out)[^/]*/" OR file MATCHES "(^|/)\\.")
    continue()
  endif()
  folder_of("${file}" folder)
  if(folder STREQUAL "")
    continue()
  endif()
  set(layer ${layer_of_${folder}})
  if(layer GREATER 5)
    continue() # tests and benchmarks may use everything
  endif()

  get_filename_component(name "${file}" NAME)
  if(name STREQUAL "CMakeLists.txt")
    if(layer LESS_EQUAL last_windowless_layer)
      file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "Qt[0-9]*::Widgets")
      if(lines)
        list(APPEND problems "${file}: links Qt Widgets, which layer ${layer} (${folder}) never uses")
      endif()
    endif()
    continue()
  endif()

  # Only the include lines: other lines could hold brackets that CMake's
  # lists treat as grouping.
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include")

  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(bracket "${CMAKE_MATCH_1}")
    set(included "${CMAKE_MATCH_2}")

    if(bracket STREQUAL "<")
      string(REGEX REPLACE "^QtWidgets/" "" bare "${included}")
      if(layer LESS_EQUAL last_windowless_layer
         AND (included MATCHES "^QtWidgets(/|$)" OR bare IN_LIST widget_headers))
        list(APPEND problems "${file}: includes <${included}> (Qt Widgets), which layer ${layer} (${folder}) never uses")
      endif()
      continue()
    endif()

    folder_of("${included}" target)
    if(target STREQUAL "")
      continue() # a file beside this one
    endif()
    set(target_layer ${layer_of_${target}})
    string(REGEX MATCH "^[^/]+" own_top "${folder}")
    if(own_top IN_LIST isolated_folders AND NOT target STREQUAL folder)
      list(APPEND problems "${file}: includes \"${included}\", but ${folder}/ includes nothing of the project but its own files")
    elseif(target_layer GREATER layer)
      list(APPEND problems "${file}: includes \"${included}\" of layer ${target_layer} (${target}) from layer ${layer} (${folder})")
    elseif(target_layer EQUAL sibling_layer AND layer EQUAL sibling_layer AND NOT target STREQUAL folder)
      list(APPEND problems "${file}: includes \"${included}\", but ${folder}/ and ${target}/ meet only through design/'s hooks")
    endif()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  foreach(problem IN LISTS problems)
    message("${problem}")
  endforeach()
  message(FATAL_ERROR "${count} place(s) break the layer rules")
endif()
message("layers hold")
