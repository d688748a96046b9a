# The built program started as a fresh process until its main window is shown.
if(TARGET pellanor_driven)
  pellanor_benchmark(program_start_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_start_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_labels.cpp LIBS pellanor_label_xml)
  target_compile_definitions(program_start_bench PRIVATE PELLANOR_DRIVEN="$<TARGET_FILE:pellanor_driven>")
  add_dependencies(program_start_bench pellanor_driven)
endif()
