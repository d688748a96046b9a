# Writing and reading a label of 500 components as a binary label stream;
# opening and saving label files (binary and XML) of 500 and 5000 components.
if(TARGET pellanor_model)
  pellanor_benchmark(model_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_labels.cpp LIBS pellanor_model Qt6::Gui)
endif()
if(TARGET pellanor_label_xml)
  pellanor_benchmark(label_file_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/label_file_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_labels.cpp LIBS pellanor_label_xml Qt6::Gui)
endif()
# The undo list: the Delete key on 500 components, its undo and redo, and a
# group record of 500 snapshots.
if(TARGET pellanor_model)
  pellanor_benchmark(undo_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/undo_bench.cpp LIBS pellanor_model Qt6::Gui)
endif()
