# The data-source page with many sources and the field page over a large
# text-file connection.
if(TARGET pellanor_properties)
  pellanor_benchmark(properties_bench WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/properties_bench.cpp
    LIBS pellanor_properties pellanor_model Qt6::Widgets)
endif()
# The attribute dialogs opened and painted (a text with 20 sources, a
# barcode), and a large JPEG chosen in the picture dialog.
if(TARGET pellanor_properties)
  pellanor_benchmark(attrib_bench WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/attrib_bench.cpp
    LIBS pellanor_properties pellanor_design pellanor_model Qt6::Widgets)
endif()
