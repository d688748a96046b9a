# The open-label dialog's folder work: a template folder of 1000 label files
# made into thumbnails, a folder of 5000 entries scanned and listed.
if(TARGET pellanor_open_label)
  pellanor_benchmark(open_label_bench WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_label_bench.cpp
    LIBS pellanor_open_label Qt6::Widgets)
endif()
