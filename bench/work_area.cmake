# The work area: a two-label file opened until both panes show their frames,
# and saved through the window.
if(TARGET pellanor_design)
  pellanor_benchmark(work_area_bench WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/work_area_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_labels.cpp LIBS pellanor_design Qt6::Widgets)
endif()
