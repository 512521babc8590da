# The release (./run dist): the version resources of WZ_QRL.dll and
# qrlhost.exe, and the test that makes the zip twice from clean clones of the
# commit and checks what is in it. Included after cmake/windows.cmake, once
# the targets exist.

# One version resource source, compiled into each of the two binaries with
# the definition that says which it is. The plug-in's own resources
# (resources/wz_qrl.rc) are not touched: this is one more resource type.
set(WZ_VERSION_RC "${CMAKE_SOURCE_DIR}/resources/version.rc")
set_source_files_properties("${WZ_VERSION_RC}" PROPERTIES
  INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/generated"
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/generated/wz_version.h")
target_sources(WZ_QRL PRIVATE "${WZ_VERSION_RC}")
target_compile_definitions(WZ_QRL PRIVATE "$<$<COMPILE_LANGUAGE:RC>:WZ_VERSION_OF_PLUGIN>")
target_sources(qrlhost PRIVATE "${WZ_VERSION_RC}")
target_compile_definitions(qrlhost PRIVATE "$<$<COMPILE_LANGUAGE:RC>:WZ_VERSION_OF_HOST>")
# The shipped qrlhost.exe carries no symbol table, as the DLL.
target_link_options(qrlhost PRIVATE -s)

# Reads the version resources and the plug-in's own resources of the two
# binaries in an unpacked release; run by the release test below, which
# says where that folder is. It links the plug-in's resources itself, as
# compiled without the version resource, to compare them with the DLL's.
add_executable(release_wintest tests/win/release_wintest.cpp ${WZ_RESOURCES})
target_link_libraries(release_wintest PRIVATE GTest::gtest_main version kernel32 wz_warnings)

find_program(WZ_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_test(NAME release_dist COMMAND "${WZ_PYTHON}" "${CMAKE_SOURCE_DIR}/tests/release/dist_test.py")
set_tests_properties(release_dist PROPERTIES
  ENVIRONMENT "WZ_SOURCE=${CMAKE_SOURCE_DIR};WZ_RELEASE_CHECKER=$<TARGET_FILE:release_wintest>;WZ_OBJDUMP=${CMAKE_OBJDUMP};WZ_WINE_LOADER=${WZ_WINE_LOADER};WINEPREFIX=${WZ_WINE_ROOT}/d24;WINEDEBUG=-all;LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8;WINEDLLOVERRIDES=mscoree,mshtml="
  TIMEOUT 1200)
