# Native build: the portable core, its POSIX file layer and the GoogleTest cases.
option(WZ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
if(WZ_SANITIZE)
  set(WZ_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(core PUBLIC ${WZ_SANITIZER_FLAGS})
  target_link_options(core PUBLIC ${WZ_SANITIZER_FLAGS})
endif()

add_library(platform_posix STATIC ${WZ_POSIX_SOURCES})
target_link_libraries(platform_posix PUBLIC core)
target_compile_options(platform_posix PRIVATE -Wall -Wextra)

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(core_tests ${WZ_TEST_SOURCES})
target_link_libraries(core_tests PRIVATE platform_posix core GTest::gtest GTest::gtest_main)
target_compile_options(core_tests PRIVATE -Wall -Wextra)
gtest_discover_tests(core_tests
  PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

if(EXISTS "${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt")
  add_subdirectory(bench)
endif()
if(EXISTS "${CMAKE_SOURCE_DIR}/tests/fuzz/CMakeLists.txt")
  add_subdirectory(tests/fuzz)
endif()
