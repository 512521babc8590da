# MinGW-w64 build: WZ_QRL.dll, the stand-in host and the Windows test programs.
# Everything is linked statically so the DLL imports only Windows system DLLs.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(WZ_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
add_link_options(${WZ_STATIC_RUNTIME})
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The Windows layer as a static library: the DLL links it, and test programs
# link the same code to drive dialogs directly.
add_library(win STATIC ${WZ_WIN32_SOURCES})
target_link_libraries(win PUBLIC core user32 gdi32 kernel32)
target_compile_options(win PRIVATE -Wall -Wextra)

set(WZ_RESOURCES "${CMAKE_SOURCE_DIR}/resources/wz_qrl.rc")
set_source_files_properties(${WZ_RESOURCES} PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/resource.h")

add_library(WZ_QRL SHARED ${WZ_RESOURCES} "${CMAKE_SOURCE_DIR}/resources/wz_qrl.def")
set_target_properties(WZ_QRL PROPERTIES PREFIX "" OUTPUT_NAME "WZ_QRL" LINKER_LANGUAGE CXX)
target_link_libraries(WZ_QRL PRIVATE win)
# Exports come from the .def file alone; the shipped DLL carries no symbol table.
target_link_options(WZ_QRL PRIVATE -Wl,--enable-stdcall-fixup -Wl,--exclude-all-symbols -s)
add_custom_command(TARGET WZ_QRL POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_SOURCE_DIR}/dist"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:WZ_QRL>" "${CMAKE_SOURCE_DIR}/dist/WZ_QRL.dll"
  COMMENT "dist/WZ_QRL.dll")

# The stand-in host: its portable files and its Windows layer, not its
# native tests. CLI11 (header-only, Debian's libcli11-dev) is reached through
# a folder that holds nothing but its headers, so that no other native
# header can shadow MinGW's.
file(GLOB WZ_HOST_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/host/*.cpp")
list(FILTER WZ_HOST_SOURCES EXCLUDE REGEX "_test\\.cpp$")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/cli11")
file(CREATE_LINK /usr/include/CLI "${CMAKE_BINARY_DIR}/cli11/CLI" SYMBOLIC)
add_executable(qrlhost ${WZ_HOST_SOURCES})
target_include_directories(qrlhost PRIVATE "${CMAKE_SOURCE_DIR}")
target_include_directories(qrlhost SYSTEM PRIVATE "${CMAKE_BINARY_DIR}/cli11")
target_link_libraries(qrlhost PRIVATE core windowscodecs ole32 oleaut32 uuid user32 gdi32 kernel32)
target_compile_options(qrlhost PRIVATE -Wall -Wextra)
target_link_options(qrlhost PRIVATE -municode)
add_dependencies(qrlhost WZ_QRL)

# GoogleTest from Debian's sources, built with the cross compiler.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# Windows test programs, run under Wine by CTest.
#   tests/win/*_wintest.cpp    once, on the 24-bit display
#   tests/win/*_depthtest.cpp  on the 24-bit and on the 16-bit display
# Every program that opens a window holds its display's lock: the pointer and
# the keyboard are shared by everything on one X server.
set(WZ_WINE_ROOT "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Folder of the Wine prefixes")
set(WZ_DISPLAY_24 ":91" CACHE STRING "X display with a 24-bit screen")
set(WZ_DISPLAY_16 ":92" CACHE STRING "X display with a 16-bit screen")
file(GLOB WZ_TEST_SUPPORT CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/win/*_support.cpp")
file(GLOB WZ_WINTESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/win/*_wintest.cpp")
file(GLOB WZ_DEPTHTESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/win/*_depthtest.cpp")
enable_testing()

function(wz_wine_test name program depth display)
  add_test(NAME ${name} COMMAND ${program})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${WZ_WINE_ROOT}/d${depth};DISPLAY=${display};WZ_DISPLAY=${display};WZ_SCREEN_DEPTH=${depth};WZ_SCREENS=${CMAKE_SOURCE_DIR}/out/screens;WZ_SOURCE=${CMAKE_SOURCE_DIR}"
    RESOURCE_LOCK "display${depth}"
    TIMEOUT 600)
endfunction()

foreach(source IN LISTS WZ_WINTESTS WZ_DEPTHTESTS)
  get_filename_component(program "${source}" NAME_WE)
  add_executable(${program} "${source}" ${WZ_TEST_SUPPORT} ${WZ_RESOURCES})
  target_include_directories(${program} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests/win" /usr/include/stb)
  target_link_libraries(${program} PRIVATE win core GTest::gtest GTest::gtest_main user32 gdi32 kernel32)
  add_dependencies(${program} WZ_QRL qrlhost)
  if(source IN_LIST WZ_DEPTHTESTS)
    wz_wine_test(${program}-d24 ${program} 24 ${WZ_DISPLAY_24})
    wz_wine_test(${program}-d16 ${program} 16 ${WZ_DISPLAY_16})
  else()
    wz_wine_test(${program} ${program} 24 ${WZ_DISPLAY_24})
  endif()
endforeach()

if(EXISTS "${CMAKE_SOURCE_DIR}/bench/windows.cmake")
  include("${CMAKE_SOURCE_DIR}/bench/windows.cmake")
endif()
