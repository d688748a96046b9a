# Encoding a label-sized image into the image command of a print job, and a
# real label rendered through the component engine into its whole job. The
# first implementation of the image reduction, kept with the tests, runs
# beside the current one.
pellanor_benchmark(printjob_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/printjob_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/printing/job/print_image_reference.cpp LIBS pellanor_printing_job)
