# The connection wizard's text file preview and the database settings' OK
# over a large text-file connection.
if(TARGET pellanor_properties)
  pellanor_benchmark(database_bench WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/database_bench.cpp
    LIBS pellanor_properties pellanor_model Qt6::Widgets)
endif()
