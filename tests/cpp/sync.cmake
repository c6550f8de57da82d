# The sync folder interface: its pure logic, the POSIX file calls, and its
# routes over loopback.
add_executable(sync_tests sync_names_test.cpp sync_paths_test.cpp sync_request_test.cpp sync_json_test.cpp
  folder_files_test.cpp sync_routes_test.cpp)
target_link_libraries(sync_tests PRIVATE host_server GTest::gtest_main)
target_compile_definitions(sync_tests PRIVATE HOST_BINARY="$<TARGET_FILE:tovrelin-host>")
add_dependencies(sync_tests tovrelin-host)
gtest_discover_tests(sync_tests DISCOVERY_TIMEOUT 30)
