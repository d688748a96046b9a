# Sending a large download to the printer peer over loopback TCP.
pellanor_benchmark(portlinq_download_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/portlinq_download_bench.cpp
  LIBS pellanor_printer_peer)
set_target_properties(portlinq_download_bench PROPERTIES AUTOMOC OFF)
add_dependencies(portlinq_download_bench portlinq)
