# Rendering a whole label through the component engine.
if(TARGET pellanor_elemiq)
  pellanor_benchmark(elemiq_render_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/elemiq_render_bench.cpp
    LIBS pellanor_elemiq Qt6::Gui)
endif()
# One barcode of each offered symbology, encoded and drawn, against libzint.
if(TARGET pellanor_elemiq)
  pellanor_benchmark(barcode_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/barcode_bench.cpp
    LIBS pellanor_elemiq zint Qt6::Gui)
endif()
