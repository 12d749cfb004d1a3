# Builds each probe against the logic's library alone and passes only when every one fails for
# its own reason: the logic and its tests cannot reach Qt, GLib or the desktop library.
# Usage: cmake -DBUILD_DIR=<build folder> -P check_layers.cmake
set(probes
    "layer_probe_qt|QString: No such file"
    "layer_probe_glib|glib.h: No such file"
    "layer_probe_desktop|undefined reference to [^\n]*ChooseWallpaperBackend")
foreach(probe IN LISTS probes)
    string(REPLACE "|" ";" parts "${probe}")
    list(GET parts 0 target)
    list(GET parts 1 expected)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        message(FATAL_ERROR "${target} built: the logic's targets reach what they must not")
    endif()
    if(NOT output MATCHES "${expected}")
        message(FATAL_ERROR "${target} failed for another reason than expected:\n${output}")
    endif()
    message(STATUS "${target}: refused as it should be")
endforeach()
