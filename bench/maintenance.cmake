# An online firmware upgrade over loopback: the test web server and the
# printer peer over TCP.
if(TARGET pellanor_maintenance_test_support)
  pellanor_benchmark(maintenance_upgrade_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/maintenance_upgrade_bench.cpp
    LIBS pellanor_maintenance_test_support pellanor_web_server)
endif()
