# Native build: the portable core, its POSIX file layer, the GoogleTest cases
# and the libFuzzer targets, all under AddressSanitizer and
# UndefinedBehaviorSanitizer (the "native" preset builds with clang).
option(WZ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
if(WZ_SANITIZE)
  set(WZ_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(core PUBLIC ${WZ_SANITIZER_FLAGS})
  target_link_options(core PUBLIC ${WZ_SANITIZER_FLAGS})
  # The host's portable part, which reads sizes and offsets out of untrusted
  # files, also stops at any unsigned wrap: there a wrap is a wrong length
  # or position, never arithmetic meant to be modular. Not the core: its
  # grid and pixel code wraps on purpose (0u - x for a spacing's magnitude,
  # count-down loops, the low bits of a column), as libstdc++'s
  # uniform_int_distribution does in the tests.
  target_compile_options(host_core PRIVATE -fsanitize=unsigned-integer-overflow)
endif()

# Debian's libjpeg-turbo (libjpeg62-turbo-dev), libspng (libspng-dev) and
# libdeflate (libdeflate-dev).
find_package(JPEG REQUIRED)
find_path(WZ_SPNG_INCLUDE_DIR spng.h REQUIRED)
find_library(WZ_SPNG_LIBRARY spng REQUIRED)
add_library(SPNG::SPNG UNKNOWN IMPORTED)
set_target_properties(SPNG::SPNG PROPERTIES IMPORTED_LOCATION "${WZ_SPNG_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${WZ_SPNG_INCLUDE_DIR}")
find_path(WZ_DEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_library(WZ_DEFLATE_LIBRARY deflate REQUIRED)
add_library(DEFLATE::DEFLATE UNKNOWN IMPORTED)
set_target_properties(DEFLATE::DEFLATE PROPERTIES IMPORTED_LOCATION "${WZ_DEFLATE_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${WZ_DEFLATE_INCLUDE_DIR}")

# Debian's libwebp, its demux and its mux (libwebp-dev).
find_path(WZ_WEBP_INCLUDE_DIR webp/decode.h REQUIRED)
foreach(part webpmux webpdemux webp)
  find_library(WZ_${part}_LIBRARY ${part} REQUIRED)
endforeach()
add_library(WebP::WebP INTERFACE IMPORTED)
set_target_properties(WebP::WebP PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${WZ_WEBP_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${WZ_webpmux_LIBRARY};${WZ_webpdemux_LIBRARY};${WZ_webp_LIBRARY}")

# Debian's libavif (libavif-dev), over its dav1d and aom.
find_path(WZ_AVIF_INCLUDE_DIR avif/avif.h REQUIRED)
find_library(WZ_AVIF_LIBRARY avif REQUIRED)
add_library(AVIF::AVIF UNKNOWN IMPORTED)
set_target_properties(AVIF::AVIF PROPERTIES IMPORTED_LOCATION "${WZ_AVIF_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${WZ_AVIF_INCLUDE_DIR}")

# What the Windows layer does with files, done with POSIX calls, so that the
# core's settings code can be tested here.
add_library(platform_posix STATIC settings/settings_file_posix.cpp)
target_link_libraries(platform_posix PUBLIC core PRIVATE wz_warnings)

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(core_tests
  colour/gdi_colour_test.cpp
  colour/hsv_test.cpp
  dialog_common/centre_window_test.cpp
  host/cli/command_line_test.cpp
  host/cli/grid_options_test.cpp
  host/cli/progress_test.cpp
  host/images/container_metadata_test.cpp
  host/images/container_test.cpp
  host/images/container_webp_test.cpp
  host/images/format_table_test.cpp
  host/images/gif_writer_test.cpp
  host/images/image_test.cpp
  host/images/jpeg_check_test.cpp
  host/images/jpeg_parallel_test.cpp
  host/images/jpeg_reader_test.cpp
  host/images/jpeg_writer_test.cpp
  host/images/avif_test.cpp
  host/images/exif_test.cpp
  host/images/orientation_test.cpp
  host/images/png_reader_test.cpp
  host/images/png_writer_test.cpp
  host/images/strip_workers_test.cpp
  host/images/webp_test.cpp
  host/plugin_link/folder_string_test.cpp
  host/run/real_files_test.cpp
  host/run/run_test.cpp
  host/run/report_record_test.cpp
  host/run/shard_test.cpp
  host/run/grid_source_test.cpp
  host/run/input_list_test.cpp
  host/system/leftovers_test.cpp
  host/system/shown_text_test.cpp
  host/run/naming_test.cpp
  host/run/naming_validity_test.cpp
  host/run/paths_test.cpp
  host/run/plan_test.cpp
  options_dialog/bounded_int_test.cpp
  picker/picker_geometry_test.cpp
  picker/picker_tracking_test.cpp
  picker/pixel_pack_test.cpp
  plugin/grid_equivalence_test.cpp
  plugin/grid_test.cpp
  settings/settings_test.cpp)
target_link_libraries(core_tests PRIVATE host_core platform_posix core wz_warnings GTest::gtest GTest::gtest_main)
# Independent decoders the JPEG reader's pictures are checked against:
# libjpeg-turbo's own djpeg and ImageMagick.
find_program(WZ_DJPEG djpeg REQUIRED)
find_program(WZ_IMAGEMAGICK NAMES convert-im6.q16 convert PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
target_compile_definitions(core_tests PRIVATE "WZ_DJPEG=\"${WZ_DJPEG}\"" "WZ_IMAGEMAGICK=\"${WZ_IMAGEMAGICK}\"")
gtest_discover_tests(core_tests
  PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# The native side of tests/shell/real_run_test.sh, which the Windows build's
# CTest runs against qrlhost.exe: real files through the run here.
add_executable(real_run_tool tests/shell/real_run_tool.cpp)
target_link_libraries(real_run_tool PRIVATE host_core core wz_warnings)

# The guides name the dialogs' labels as the .rc has them.
find_program(WZ_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_test(NAME guide_labels COMMAND "${WZ_PYTHON}" "${CMAKE_SOURCE_DIR}/tests/release/guides_test.py")
set_tests_properties(guide_labels PROPERTIES ENVIRONMENT "WZ_SOURCE=${CMAKE_SOURCE_DIR}")

if(WZ_SANITIZE)
  add_subdirectory(tests/fuzz)
else()
  add_subdirectory(bench)
endif()
