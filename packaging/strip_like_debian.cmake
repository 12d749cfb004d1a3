# Run by CPack on the staged files, after its own strip: takes out the sections that Debian's
# own packaging tools take out as well (the compilers' .comment and .note), which carry nothing
# a user's system needs.
execute_process(
    COMMAND "${CPACK_ZORIM_STRIP}" --remove-section=.comment --remove-section=.note
            "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/zorim"
    COMMAND_ERROR_IS_FATAL ANY)
