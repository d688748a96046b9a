# Encoding a label-sized image into the image command of a print job, and a
# real label rendered through the component engine into its whole job.
pellanor_benchmark(printjob_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/printjob_bench.cpp LIBS pellanor_printing_job)
