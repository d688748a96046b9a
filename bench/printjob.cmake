# Encoding a label-sized image into the image command of a print job.
pellanor_benchmark(printjob_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/printjob_bench.cpp LIBS pellanor_printing_job)
