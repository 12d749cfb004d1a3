# The warning flags every target of ours takes, on Linux and in the Windows build alike, and the
# defines each build's headers are used with.
add_library(zorim_warnings INTERFACE)
target_compile_options(zorim_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    $<$<BOOL:${ZORIM_WERROR}>:-Werror>
    # GCC 12 reports overlapping copies inside std::string's own assign when optimising
    # (a false positive of its -Wrestrict, GCC bug 105329).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
if(WIN32)
    # Windows headers come as ANSI calls (the program hands them texts in the system's code
    # page), without the min and max macros.
    target_compile_definitions(zorim_warnings INTERFACE
        WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
else()
    # Qt's text handling kept honest: no silent conversion from 8-bit text, no narrowing
    # between a signal's arguments and a slot's.
    target_compile_definitions(zorim_warnings INTERFACE
        QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endif()
