# The grid filter's DLL measured as a host uses it (run under Wine by
# bench/run). Built beside WZ_QRL.dll, which it loads by default.
add_executable(grid_dll_bench "${CMAKE_CURRENT_LIST_DIR}/grid_dll_bench_win32.cpp")
target_link_libraries(grid_dll_bench PRIVATE core kernel32)
target_compile_options(grid_dll_bench PRIVATE -Wall -Wextra)
add_dependencies(grid_dll_bench WZ_QRL)
