# Page setup: a spin step on the layout tab until the preview is repainted.
if(TARGET pellanor_print_dialogs)
  pellanor_benchmark(page_setup_bench WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_setup_bench.cpp
    LIBS pellanor_print_dialogs Qt6::Widgets)
endif()
