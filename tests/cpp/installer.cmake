# The installer's pure core, tested natively; the Windows side is tested
# under Wine (tests/windows).
add_executable(installer_tests
  installer/windows_path_test.cpp
  installer/shell_quote_test.cpp
  installer/shortcut_script_test.cpp
  installer/command_line_test.cpp
  installer/program_lookup_test.cpp
  installer/child_process_test.cpp
  installer/install_run_test.cpp)
target_link_libraries(installer_tests PRIVATE installer_core GTest::gtest_main)
gtest_discover_tests(installer_tests DISCOVERY_TIMEOUT 30)
