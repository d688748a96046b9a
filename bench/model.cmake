# Writing and reading a label of 500 components as a binary label stream.
if(TARGET pellanor_model)
  pellanor_benchmark(model_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_bench.cpp LIBS pellanor_model Qt6::Gui)
endif()
