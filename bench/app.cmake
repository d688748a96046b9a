# The shell's work for one report of a label view while the pointer drags:
# status text, font boxes and the command states.
if(TARGET pellanor_shell_test_support)
  pellanor_benchmark(shell_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_bench.cpp LIBS pellanor_shell_test_support)
endif()
