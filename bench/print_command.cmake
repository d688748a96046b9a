# The print command as the user runs it: the print dialog's OK to the last
# byte at the printer peer over loopback TCP, 1000 serial labels; the print
# to file with the keyboard question installed; a 9000-label run's memory.
pellanor_benchmark(print_command_bench WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_command_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_labels.cpp
  LIBS pellanor_print_dialogs pellanor_properties pellanor_printer_peer Qt6::Widgets)
if(TARGET portlinq)
  add_dependencies(print_command_bench portlinq)
endif()
