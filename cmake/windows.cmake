# The Windows build, included from the top-level CMakeLists.txt when cross-compiling with the
# mingw-w64 toolchain files beside this one.

# The same warnings as the Linux build. Windows headers come as ANSI calls (the program hands
# them texts in the system's code page), without the min and max macros.
add_library(zorim_warnings INTERFACE)
target_compile_options(zorim_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    $<$<BOOL:${ZORIM_WERROR}>:-Werror>
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
target_compile_definitions(zorim_warnings INTERFACE
    WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

add_subdirectory(platform)
add_subdirectory(rotation)
add_subdirectory(app/windows)

if(ZORIM_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests/windows)
endif()
if(ZORIM_BUILD_BENCH)
    add_subdirectory(bench/windows)
endif()
