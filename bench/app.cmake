# The main window's work for one report of a label view while the pointer drags:
# status text, font boxes and the command states.
if(TARGET pellanor_app_test_support)
  pellanor_benchmark(app_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_bench.cpp LIBS pellanor_app_test_support)
endif()
