# Whole print jobs on the print thread: to the printer peer over loopback TCP
# through the loaded libportlinq.so (also at a capped read rate, and on
# composed sheets), and into the print file.
pellanor_benchmark(print_thread_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_thread_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_labels.cpp
  LIBS pellanor_printing_job pellanor_printer_peer)
if(TARGET portlinq)
  add_dependencies(print_thread_bench portlinq)
endif()
