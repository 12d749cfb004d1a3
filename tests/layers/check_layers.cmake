# Builds each probe against the one library it is made with and passes only when every one fails
# for its own reason: the logic and its tests cannot reach Qt, GLib or the desktops, the Qt
# windows cannot reach the desktops, and the images' library, whose tests run with the unit tests,
# cannot reach GLib or an X server.
# Usage: cmake -DBUILD_DIR=<build folder> -P check_layers.cmake
set(probes
    "layer_probe_qt|QString: No such file"
    "layer_probe_glib|glib.h: No such file"
    "layer_probe_desktop|undefined reference to [^\n]*ChooseWallpaperBackend"
    "layer_probe_windows_desktop|undefined reference to [^\n]*ChooseWallpaperBackend"
    "layer_probe_images_glib|glib.h: No such file"
    "layer_probe_images_x11|undefined reference to [^\n]*xcb_connect")
foreach(probe IN LISTS probes)
    string(REPLACE "|" ";" parts "${probe}")
    list(GET parts 0 target)
    list(GET parts 1 expected)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        message(FATAL_ERROR "${target} built: its library reaches what it must not")
    endif()
    if(NOT output MATCHES "${expected}")
        message(FATAL_ERROR "${target} failed for another reason than expected:\n${output}")
    endif()
    message(STATUS "${target}: refused as it should be")
endforeach()
