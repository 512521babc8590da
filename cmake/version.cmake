# The version (read from the VERSION file by the project() call) and what
# makes the release's files the same bytes from every build of one commit.

if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "VERSION holds '${PROJECT_VERSION}'; it must be three numbers, MAJOR.MINOR.PATCH")
endif()

# qrlhost --version. C++ only: windres gets the numbers from wz_version.h,
# since it passes quoted definitions through a shell of its own.
add_compile_definitions("$<$<COMPILE_LANGUAGE:CXX>:WZ_VERSION=\"${PROJECT_VERSION}\">")

if(WIN32)
  # The numbers and the string of the version resources.
  configure_file("${CMAKE_CURRENT_LIST_DIR}/wz_version.h.in" "${CMAKE_BINARY_DIR}/generated/wz_version.h" @ONLY)

  # No build folder inside a binary: the paths the compiler records (file
  # names in assertions, debug information) start at the top of the source
  # tree or of the build tree instead.
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
  # PE headers without the time of the link (the export directory's time
  # stamp included).
  add_link_options(-Wl,--no-insert-timestamp)
endif()
