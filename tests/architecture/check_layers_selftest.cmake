# Runs check_layers.cmake over a small tree written here, in which some files
# break the rules and others keep them, and checks that it names exactly the
# breaking ones:
#   cmake -DCHECKER=<check_layers.cmake> -DWORK_DIR=<scratch folder> -DQT_WIDGETS_DIR=<...> -P this file
cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")

# file|its include lines|broken (1) or kept (0)
set(cases
  "model/upward.cpp|#include \"design/label_view.h\"|1"
  "printing/job/upward.cpp|#include \"print_dialogs/print_dialog.h\"|1"
  "printing/maintenance/widget.cpp|#include <QProgressDialog>|1"
  "common/upward.h|#include \"platform/markwen/markwen.h\"|1"
  "widgets/controls/upward.cpp|#include \"app/main_frame.h\"|1"
  "widgets/glyphet/upward.cpp|#include \"design/label_view.h\"|1"
  "config/widget.h|#include <QWidget>|1"
  "platform/markwen/widget.cpp|#include <QtWidgets/QDialog>|1"
  "model/xml/widget.cpp|  #  include <QtWidgets>|1"
  "portlinq/stray.cpp|#include \"common/app_folder.h\"|1"
  "typeshelf/stray.cpp|#include \"portlinq/portlinq.h\"|1"
  "design/sibling.cpp|#include \"properties/attribute_page.h\"|1"
  "properties/sibling.cpp|#include \"print_dialogs/print_dialog.h\"|1"
  "nowhere/orphan.cpp|#include <vector>|1"
  "model/down.cpp|#include \"config/config_store.h\"\n#include \"common/text/tag_list.h\"\n#include <QImage>\n#include \"model_local.h\"|0"
  "printing/job/down.cpp|#include \"model/label_model.h\"\n#include \"platform/elemiq/elemiq.h\"|0"
  "print_dialogs/down.cpp|#include \"printing/job/print_job.h\"\n#include \"widgets/controls/ruler.h\"\n#include <QDialog>|0"
  "design/down.cpp|#include \"design/label_view.h\"\n#include \"model/label_model.h\"\n#include <QWidget>|0"
  "app/down.cpp|#include \"design/label_view.h\"\n#include \"properties/attribute_page.h\"|0"
  "portlinq/own.cpp|#include \"portlinq/connection.h\"\n#include <libusb-1.0/libusb.h>|0"
  "tests/anything.cpp|#include \"app/main_frame.h\"\n#include <QWidget>|0"
  "model/comment.cpp|// #include \"design/label_view.h\" in a comment\nconst char* text = \"#include <QWidget>\"|0")

set(expected_broken)
set(expected_kept)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 path)
  list(GET parts 1 text)
  list(GET parts 2 broken)
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE "${WORK_DIR}/${path}" "${text}\n")
  if(broken)
    list(APPEND expected_broken "${path}")
  else()
    list(APPEND expected_kept "${path}")
  endif()
endforeach()
# A windowless folder that links Qt Widgets in its build file.
file(WRITE "${WORK_DIR}/model/CMakeLists.txt" "target_link_libraries(pellanor_model PUBLIC Qt6::Widgets)\n")
list(APPEND expected_broken "model/CMakeLists.txt")
file(WRITE "${WORK_DIR}/design/CMakeLists.txt" "target_link_libraries(pellanor_design PUBLIC Qt6::Widgets)\n")
list(APPEND expected_kept "design/CMakeLists.txt")
# A folder of the application's layer planted inside the widget library.
set(planted_layers "widgets/app_part=5")
list(APPEND expected_broken "widgets/app_part")

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -DQT_WIDGETS_DIR=${QT_WIDGETS_DIR}
    -DEXTRA_LAYERS=${planted_layers} -P ${CHECKER}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

set(failures)
if(result EQUAL 0)
  list(APPEND failures "the checker passed a tree that breaks the rules")
endif()
foreach(path IN LISTS expected_broken)
  string(FIND "${output}" "${path}:" at)
  if(at EQUAL -1)
    list(APPEND failures "not reported: ${path}")
  endif()
endforeach()
foreach(path IN LISTS expected_kept)
  string(FIND "${output}" "${path}:" at)
  if(NOT at EQUAL -1)
    list(APPEND failures "reported, though it keeps the rules: ${path}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}\nchecker output:\n${output}")
endif()
message("the checker names every planted break and nothing else")
