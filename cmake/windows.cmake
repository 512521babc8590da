# MinGW-w64 build: WZ_QRL.dll, the stand-in host, the Windows test programs
# and the DLL benchmark. Everything is linked statically so that the DLL
# imports only Windows' own DLLs.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The Windows layer. The DLL links `win`; the test programs link `win_hooks`,
# the same sources built with the fault switches that tests throw
# (WZ_TEST_HOOKS), so that none of them ships in the DLL.
set(WZ_WIN32_SOURCES
  dialog_common/centre_window_win32.cpp
  dialog_common/control_dc_win32.cpp
  options_dialog/options_dialog_win32.cpp
  picker/picker_dialog_win32.cpp
  picker/picker_paint_win32.cpp
  picker/row_surface_win32.cpp
  plugin/plugin_win32.cpp
  settings/settings_file_win32.cpp)
foreach(variant win win_hooks)
  add_library(${variant} STATIC ${WZ_WIN32_SOURCES})
  target_link_libraries(${variant} PUBLIC core user32 gdi32 kernel32 PRIVATE wz_warnings)
endforeach()
target_compile_definitions(win_hooks PUBLIC WZ_TEST_HOOKS=1)

set(WZ_RESOURCES "${CMAKE_SOURCE_DIR}/resources/wz_qrl.rc")
set_source_files_properties(${WZ_RESOURCES} PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/resource.h;${CMAKE_SOURCE_DIR}/resources/title.h")

add_library(WZ_QRL SHARED ${WZ_RESOURCES} "${CMAKE_SOURCE_DIR}/resources/wz_qrl.def")
set_target_properties(WZ_QRL PROPERTIES PREFIX "" OUTPUT_NAME "WZ_QRL" LINKER_LANGUAGE CXX)
target_link_libraries(WZ_QRL PRIVATE win)
# Exports come from the .def file alone; the shipped DLL carries no symbol table.
target_link_options(WZ_QRL PRIVATE -Wl,--enable-stdcall-fixup -Wl,--exclude-all-symbols -s)
add_custom_command(TARGET WZ_QRL POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_SOURCE_DIR}/dist"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:WZ_QRL>" "${CMAKE_SOURCE_DIR}/dist/WZ_QRL.dll"
  COMMENT "dist/WZ_QRL.dll")

# Header-only libraries of the build machine (Debian packages), outside the
# cross compiler's own root. CLI11 is reached through a folder that holds
# nothing but its headers, so that no other native header can shadow MinGW's.
find_path(WZ_STB_INCLUDE_DIR stb_image.h PATHS /usr/include PATH_SUFFIXES stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(WZ_CLI11_INCLUDE_DIR CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/cli11")
file(CREATE_LINK "${WZ_CLI11_INCLUDE_DIR}/CLI" "${CMAKE_BINARY_DIR}/cli11/CLI" SYMBOLIC)
target_include_directories(host_core SYSTEM PRIVATE "${CMAKE_BINARY_DIR}/cli11")

# A static library that ./run setup builds for MinGW from Debian's source
# package into build/deps/FOLDER (its header HEADER under include/, its
# archive ARCHIVE under lib/), as the imported target TARGET; WZ_<VAR>_ROOT
# may name another folder. Linked into qrlhost.exe only.
function(wz_prebuilt_library target var folder header archive)
  set(WZ_${var}_ROOT "${CMAKE_SOURCE_DIR}/build/deps/${folder}" CACHE PATH "${folder} for MinGW (./run setup builds it)")
  find_path(WZ_${var}_INCLUDE_DIR ${header} PATHS "${WZ_${var}_ROOT}/include" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(WZ_${var}_LIBRARY NAMES ${archive} PATHS "${WZ_${var}_ROOT}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${WZ_${var}_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${WZ_${var}_INCLUDE_DIR}")
endfunction()

# libjpeg-turbo, static, with its SIMD code.
wz_prebuilt_library(JPEG::JPEG JPEG libjpeg-turbo jpeglib.h libjpeg.a)
# libspng: its one C file built over the MinGW zlib.
wz_prebuilt_library(SPNG::SPNG SPNG libspng spng.h libspng.a)
set_target_properties(SPNG::SPNG PROPERTIES INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
# libdeflate: its static library, built with its Makefile.
wz_prebuilt_library(DEFLATE::DEFLATE DEFLATE libdeflate libdeflate.h libdeflate.a)

# libavif, static, over dav1d (reading) and aom's encoder (writing).
wz_prebuilt_library(AVIF::AVIF AVIF libavif avif/avif.h libavif.a)
wz_prebuilt_library(DAV1D::DAV1D DAV1D dav1d dav1d/dav1d.h libdav1d.a)
wz_prebuilt_library(AOM::AOM AOM aom aom/aom_encoder.h libaom.a)
set_target_properties(AVIF::AVIF PROPERTIES INTERFACE_LINK_LIBRARIES "DAV1D::DAV1D;AOM::AOM")

# libwebp, static: the codec, its demux and its mux, three archives.
set(WZ_WEBP_ROOT "${CMAKE_SOURCE_DIR}/build/deps/libwebp" CACHE PATH "libwebp for MinGW (./run setup builds it)")
find_path(WZ_WEBP_INCLUDE_DIR webp/decode.h PATHS "${WZ_WEBP_ROOT}/include" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
foreach(part webpmux webpdemux webp)
  find_library(WZ_${part}_LIBRARY NAMES lib${part}.a PATHS "${WZ_WEBP_ROOT}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
endforeach()
add_library(WebP::WebP INTERFACE IMPORTED)
set_target_properties(WebP::WebP PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${WZ_WEBP_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${WZ_webpmux_LIBRARY};${WZ_webpdemux_LIBRARY};${WZ_webp_LIBRARY}")

# The stand-in host: its Windows layer over host_core.
add_executable(qrlhost
  host/images/byte_stream_win32.cpp
  host/images/imaging_win32.cpp
  host/images/input_file_win32.cpp
  host/images/wic_read_win32.cpp
  host/images/wic_write_win32.cpp
  host/main_win32.cpp
  host/plugin_link/plugin_folder_win32.cpp
  host/plugin_link/plugin_loader_win32.cpp
  host/plugin_link/plugin_paths_win32.cpp
  host/run/apply_win32.cpp
  host/run/grid_settings_win32.cpp
  host/run/interrupt_win32.cpp
  host/run/leftovers_win32.cpp
  host/run/output_file_win32.cpp
  host/run/output_folder_win32.cpp
  host/run/platform_win32.cpp
  host/run/report_file_win32.cpp
  host/run/standard_input_win32.cpp
  host/run/input_list_win32.cpp
  host/run/survey_folder_win32.cpp
  host/run/survey_win32.cpp
  host/shell/own_console_win32.cpp
  host/shell/sendto_win32.cpp
  host/system/files_win32.cpp
  host/system/lease_win32.cpp
  host/system/text_win32.cpp)
target_link_libraries(qrlhost PRIVATE host_core core wz_warnings windowscodecs ole32 oleaut32 uuid user32 gdi32 kernel32 ntdll)
# wmain: the command line arrives as UTF-16.
target_link_options(qrlhost PRIVATE -municode)
add_dependencies(qrlhost WZ_QRL)

# GoogleTest from Debian's sources, built with the cross compiler.
find_path(WZ_GOOGLETEST_SOURCE CMakeLists.txt PATHS /usr/src/googletest NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory("${WZ_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# Windows test programs, run under Wine by CTest in the X displays that
# ./run starts (WZ_DISPLAY_24 and WZ_DISPLAY_16 come from there). Every
# program that opens a window holds its display's lock: the pointer and the
# keyboard are shared by everything on one X server.
find_program(WZ_WINE_LOADER wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
find_program(WZ_XDOTOOL xdotool REQUIRED)
find_program(WZ_GNU_TIME time PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${WZ_WINE_LOADER}")
set(WZ_WINE_ROOT "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Folder of the Wine prefixes")
set(WZ_DISPLAY_24 "" CACHE STRING "X display with a 24-bit screen (set by ./run)")
set(WZ_DISPLAY_16 "" CACHE STRING "X display with a 16-bit screen (set by ./run)")
enable_testing()

add_library(wintest_support STATIC
  tests/win/gdi_headroom.cpp
  tests/win/host_support.cpp
  tests/win/hostile_support.cpp
  tests/win/picker_support.cpp
  tests/win/plugin_host_support.cpp
  tests/win/wine_support.cpp)
target_include_directories(wintest_support PUBLIC "${CMAKE_SOURCE_DIR}/tests/win")
target_include_directories(wintest_support SYSTEM PUBLIC "${WZ_STB_INCLUDE_DIR}")
target_link_libraries(wintest_support PUBLIC win_hooks core GTest::gtest user32 gdi32 kernel32 PRIVATE wz_warnings)
target_compile_definitions(wintest_support PRIVATE "WZ_XDOTOOL=\"${WZ_XDOTOOL}\"" "WZ_WINE_LOADER=\"${WZ_WINE_LOADER}\""
  "WZ_GNU_TIME=\"${WZ_GNU_TIME}\"")

function(wz_wine_test name program depth display)
  add_test(NAME ${name} COMMAND ${program})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${WZ_WINE_ROOT}/d${depth};DISPLAY=${display};WZ_DISPLAY=${display};WZ_SCREEN_DEPTH=${depth};WZ_SCREENS=${CMAKE_SOURCE_DIR}/out/screens;WZ_SOURCE=${CMAKE_SOURCE_DIR};WINEDEBUG=-all;LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8;WINEDLLOVERRIDES=mscoree,mshtml="
    RESOURCE_LOCK "display${depth}"
    TIMEOUT 600)
endfunction()

# A test program: `depths` is "24" (once, on the 24-bit display) or "24 16"
# (on both; the program checks what depends on the display's format).
function(wz_windows_test program depths)
  add_executable(${program} tests/win/${program}.cpp ${WZ_RESOURCES})
  target_link_libraries(${program} PRIVATE wintest_support GTest::gtest_main wz_warnings)
  add_dependencies(${program} WZ_QRL qrlhost)
  if(depths STREQUAL "24")
    wz_wine_test(${program} ${program} 24 "${WZ_DISPLAY_24}")
  else()
    wz_wine_test(${program}-d24 ${program} 24 "${WZ_DISPLAY_24}")
    wz_wine_test(${program}-d16 ${program} 16 "${WZ_DISPLAY_16}")
  endif()
endfunction()

wz_windows_test(failed_save_wintest "24")
wz_windows_test(host_batch_wintest "24")
wz_windows_test(host_conduct_wintest "24")
target_compile_definitions(host_conduct_wintest PRIVATE "WZ_WINE_LOADER=\"${WZ_WINE_LOADER}\"")
wz_windows_test(host_console_wintest "24")
target_compile_definitions(host_console_wintest PRIVATE "WZ_WINE_LOADER=\"${WZ_WINE_LOADER}\"")
target_link_libraries(host_console_wintest PRIVATE shell32 ole32 uuid)
wz_windows_test(host_gif_wintest "24")
wz_windows_test(host_image_wintest "24")
wz_windows_test(host_jpeg_wintest "24")
wz_windows_test(host_metadata_wintest "24")
wz_windows_test(host_orientation_wintest "24")
wz_windows_test(host_output_wintest "24")
# The output file's code itself, built with the test switches; a child of
# the test writes as qrlhost does: qrlhost's own code (all but its main
# and its resources) and libraries.
get_target_property(WZ_HOST_SOURCES qrlhost SOURCES)
list(FILTER WZ_HOST_SOURCES EXCLUDE REGEX "(main_win32\\.cpp|\\.rc)$")
get_target_property(WZ_HOST_LIBRARIES qrlhost LINK_LIBRARIES)
target_sources(host_output_wintest PRIVATE ${WZ_HOST_SOURCES})
target_link_libraries(host_output_wintest PRIVATE ${WZ_HOST_LIBRARIES})
target_compile_definitions(host_output_wintest PRIVATE "WZ_WINE_LOADER=\"${WZ_WINE_LOADER}\"")
wz_windows_test(host_png_wintest "24")
# The report file's code itself, several jobs appending to one file.
wz_windows_test(host_report_wintest "24")
target_sources(host_report_wintest PRIVATE host/run/report_file_win32.cpp host/system/text_win32.cpp)
target_link_libraries(host_report_wintest PRIVATE host_core)
wz_windows_test(host_rerun_wintest "24")
wz_windows_test(host_names_wintest "24")
target_compile_definitions(host_rerun_wintest PRIVATE "WZ_WINE_LOADER=\"${WZ_WINE_LOADER}\"")
wz_windows_test(host_png_read_wintest "24")
# Its PNG files are deflated by zlib (tests/support/png_fixture.h).
target_link_libraries(host_png_read_wintest PRIVATE ZLIB::ZLIB)
wz_windows_test(host_unicode_wintest "24")
wz_windows_test(host_webp_wintest "24")
wz_windows_test(host_wintest "24")
wz_windows_test(hostile_wintest "24")
wz_windows_test(nested_pickers_wintest "24")
wz_windows_test(options_dialog_wintest "24")
wz_windows_test(plugin_dll_wintest "24")
# The GIF, metadata and orientation tests make and read their files with the host's own code.
target_link_libraries(host_gif_wintest PRIVATE host_core)
target_link_libraries(host_metadata_wintest PRIVATE host_core)
target_link_libraries(host_webp_wintest PRIVATE host_core)
target_link_libraries(host_orientation_wintest PRIVATE host_core)
# The JPEG test compares qrlhost's strips with the writer's own encodes.
target_link_libraries(host_jpeg_wintest PRIVATE host_core)
# The batch test makes a JPEG with restart markers with the host's writer.
target_link_libraries(host_batch_wintest PRIVATE host_core)
wz_windows_test(picker_depthtest "24 16")
wz_windows_test(picker_failure_depthtest "24 16")
wz_windows_test(row_surface_depthtest "24 16")

# A shell test, tests/shell/NAME_test.sh given the source folder, stopped
# after TIMEOUT seconds; anything after TIMEOUT is further test properties.
# It runs qrlhost in the prefix of the 24-bit tests, so with their display
# and lock: a Wine session that a program without a display starts has no
# desktop for the programs that join it.
function(wz_shell_test name timeout)
  add_test(NAME ${name} COMMAND bash "${CMAKE_SOURCE_DIR}/tests/shell/${name}_test.sh" "${CMAKE_SOURCE_DIR}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "DISPLAY=${WZ_DISPLAY_24}" RESOURCE_LOCK "display24"
    TIMEOUT ${timeout} ${ARGN})
endfunction()

# ./run apply from another folder, with relative paths: run finds which
# values are files by asking qrlhost (--option-kinds).
wz_shell_test(run_apply 300)
# ./run's verbs: an unknown one, and each one's --help, which does nothing
# else (apply's and options' add qrlhost's own help, under Wine).
wz_shell_test(run_verbs 120)
# An input cut by another program while qrlhost reads it.
wz_shell_test(input_cut 300)
# The README's GNU parallel recipe, on this machine: one list in shares,
# two ./run apply --files-from - at a time.
wz_shell_test(parallel_apply 300)
# The same recipe letter for letter over two simulated machines (network,
# PID and mount namespaces with an sshd each: needs root, as CI has), a
# machine killed mid-run included.
wz_shell_test(two_machines 300 SKIP_RETURN_CODE 77)

# A scheduler's job array: --shard K/N jobs appending to one --report, run
# again with -n, and one killed half-way.
wz_shell_test(report_shard 300)

# ./run apply stopped by SIGTERM, SIGHUP and SIGINT at many moments under
# load: each ends at once, as Ctrl+C does, its summary true of the folder.
wz_shell_test(run_signals 600)

# Output folders that take no new files (immutable, a read-only disk, a
# full disk): one stop before the first image.
wz_shell_test(output_folder 300)

# The guides' examples, in order, each writing files of its own.
wz_shell_test(guide_examples 300)

# Hundreds of small failing runs at once under load: each says why.
wz_shell_test(failure_reasons 600)

# The README's Slurm array recipe on a one-machine Slurm the test starts
# (munged, slurmctld, slurmd from Debian's packages, in a scratch folder),
# once through, once cancelled and run again.
wz_shell_test(slurm_array 300)

# Real files through the native run and through qrlhost.exe, the outputs
# compared pixel for pixel (the native build's real_run_tool: ./run builds
# and tests the native build first).
wz_shell_test(real_run 300)

# FilterProc measured through the DLL as a host calls it (bench/run).
add_executable(grid_dll_bench bench/grid_dll_bench_win32.cpp)
target_link_libraries(grid_dll_bench PRIVATE core kernel32 wz_warnings)
add_dependencies(grid_dll_bench WZ_QRL)
# The JPEG reader's steps under Wine, as natively (bench/jpeg_decode_bench.cpp):
# the walks over the scan data there go through this C runtime.
add_executable(jpeg_decode_bench bench/jpeg_decode_bench.cpp)
target_link_libraries(jpeg_decode_bench PRIVATE host_core wz_warnings)
