# The Windows build, included from the top-level CMakeLists.txt when cross-compiling with the
# mingw-w64 toolchain files beside this one.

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
