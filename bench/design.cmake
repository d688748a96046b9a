# The label view: from a request to the finished frame, and zoom steps.
if(TARGET pellanor_design)
  pellanor_benchmark(design_view_bench WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/design_view_bench.cpp
    LIBS pellanor_design Qt6::Widgets)
endif()

# Editing on the label view: drag steps and their release, pasting.
if(TARGET pellanor_design)
  pellanor_benchmark(design_editing_bench WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/design_editing_bench.cpp
    LIBS pellanor_design Qt6::Widgets)
endif()
