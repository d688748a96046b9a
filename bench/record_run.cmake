# A serial-number run from a label file to printer bytes: stepping records,
# the whole run, and the run as a process of its own against a plain start;
# the reference labels of the print speed goals, fed from a CSV file.
# The labels are made with the model tests' source helpers.
if(TARGET pellanor_printing_job AND TARGET pellanor_model_test_support AND TARGET pellanor_test_support)
  pellanor_benchmark(record_run_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/record_run_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_labels.cpp
    LIBS pellanor_printing_job pellanor_model_test_support pellanor_test_support Qt6::Gui)
endif()
