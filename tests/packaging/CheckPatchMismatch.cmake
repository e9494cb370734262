# A JUCE whose wrapper does not match a patch stops the configure; QUORVEL_ALLOW_UNPATCHED_JUCE
# lets it go on with a warning and the wrapper unpatched.
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -P CheckPatchMismatch.cmake

function(configure_stand_in build_dir result_var output_var)
    file(REMOVE_RECURSE "${build_dir}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/patch-mismatch" -B "${build_dir}"
            -DQUORVEL_SOURCE_DIR=${SOURCE_DIR} ${ARGN}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

configure_stand_in("${WORK_DIR}/strict" result output)
if(result EQUAL 0)
    message(FATAL_ERROR "A mismatching wrapper configured without an error:\n${output}")
endif()
if(NOT output MATCHES "is not the file the patch was made for" OR NOT output MATCHES "QUORVEL_ALLOW_UNPATCHED_JUCE=ON")
    message(FATAL_ERROR "The configure error does not name the mismatch and the switch:\n${output}")
endif()

configure_stand_in("${WORK_DIR}/allowed" result output -DQUORVEL_ALLOW_UNPATCHED_JUCE=ON)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "QUORVEL_ALLOW_UNPATCHED_JUCE=ON did not let the configure go on:\n${output}")
endif()
if(NOT output MATCHES "CMake Warning" OR NOT output MATCHES "LV2 wrapper patched: OFF")
    message(FATAL_ERROR "The allowed configure did not warn or did not leave the wrapper unpatched:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "A mismatching patch stops the configure; the switch builds unpatched with a warning")
