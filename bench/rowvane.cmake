# Reading a large text file and stepping through its records.
if(TARGET pellanor_rowvane AND TARGET pellanor_test_support)
  pellanor_benchmark(rowvane_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/rowvane_bench.cpp
    LIBS pellanor_rowvane pellanor_test_support)
endif()
