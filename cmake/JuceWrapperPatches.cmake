# JUCE 7.0.5's VST3 and LV2 wrappers trust size fields inside the state a host hands back: a
# damaged state can make them read outside the data or throw std::bad_alloc into the host. The
# LV2 wrapper also writes metadata that LV2 validators reject and hosts misread (properties of
# ports on parameters, choice scale points at normalised values). The plug-in formats therefore
# compile a copy of the wrapper source with a small patch from cmake/juce-patches applied, but
# only when the JUCE in use has exactly the source the patch was made for. Any other JUCE stops
# the configure, unless QUORVEL_ALLOW_UNPATCHED_JUCE is on: then that wrapper is built as JUCE
# ships it, and a warning says so.

set(QUORVEL_JUCE_PATCH_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")

# GNU or BSD patch; on Windows the one that comes with Git.
find_package(Git QUIET)
if(GIT_EXECUTABLE)
    get_filename_component(quorvel_git_dir "${GIT_EXECUTABLE}" DIRECTORY)
endif()
find_program(QUORVEL_PATCH_PROGRAM patch HINTS "${quorvel_git_dir}/../usr/bin")

# Stops the configure, or with QUORVEL_ALLOW_UNPATCHED_JUCE warns and returns from the caller.
macro(quorvel_wrapper_unpatched reason)
    if(QUORVEL_ALLOW_UNPATCHED_JUCE)
        message(WARNING "${unpatched}: ${reason}\n"
            "QUORVEL_ALLOW_UNPATCHED_JUCE is on, so it is built as JUCE ships it: a damaged host "
            "state can crash the host, and an LV2 build keeps JUCE's invalid metadata.")
        return()
    endif()
    message(FATAL_ERROR "${unpatched}: ${reason}\n"
        "Build against JUCE 7.0.5 (Debian's juce-modules-source), or configure with "
        "-DQUORVEL_ALLOW_UNPATCHED_JUCE=ON to build JUCE's own wrapper without the fixes "
        "(README: The patched JUCE wrappers).")
endmacro()

# quorvel_patch_juce_wrapper(<plug-in target> <format> <file under juce_audio_plugin_client> <sha256>)
# The hash is of the file's text with CRLF line ends read as LF (JUCE ships CRLF; checkouts may
# not). Sets the property QUORVEL_WRAPPER_PATCHED of <plug-in target>_<format> to ON or OFF.
function(quorvel_patch_juce_wrapper plugin format relative_file expected_hash)
    set(format_target ${plugin}_${format})
    set(wrapper juce_audio_plugin_client_${format})
    if(NOT TARGET ${format_target} OR NOT TARGET ${wrapper})
        return()
    endif()
    set_property(TARGET ${format_target} PROPERTY QUORVEL_WRAPPER_PATCHED OFF)

    get_target_property(modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(original "${modules}/juce_audio_plugin_client/${relative_file}")
    get_filename_component(name "${relative_file}" NAME)
    set(patch_file "${QUORVEL_JUCE_PATCH_DIR}/${name}.patch")
    set(unpatched "JUCE's ${format} wrapper cannot be patched")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")

    file(STRINGS "${modules}/juce_core/system/juce_StandardHeader.h" version_lines
        REGEX "#define JUCE_(MAJOR_VERSION|MINOR_VERSION|BUILDNUMBER) ")
    set(version "unknown")
    if(version_lines MATCHES "JUCE_MAJOR_VERSION +([0-9]+).*JUCE_MINOR_VERSION +([0-9]+).*JUCE_BUILDNUMBER +([0-9]+)")
        set(version "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
    endif()
    if(NOT version STREQUAL "7.0.5")
        quorvel_wrapper_unpatched ("the patch is for JUCE 7.0.5, this is JUCE ${version}")
    endif()
    if(NOT EXISTS "${original}")
        quorvel_wrapper_unpatched ("${original} is missing")
    endif()

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    file(READ "${original}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(SHA256 hash "${text}")
    if(NOT hash STREQUAL expected_hash)
        quorvel_wrapper_unpatched ("${original} is not the file the patch was made for")
    endif()
    if(NOT QUORVEL_PATCH_PROGRAM)
        quorvel_wrapper_unpatched ("no patch program found")
    endif()

    # Patched in a scratch folder, then copied only when the result changed, so a configure
    # does not make the wrapper compile again.
    set(work "${CMAKE_BINARY_DIR}/juce-patches/${format}")
    file(REMOVE_RECURSE "${work}/scratch")
    file(WRITE "${work}/scratch/${name}" "${text}")
    execute_process(
        COMMAND "${QUORVEL_PATCH_PROGRAM}" -t -N -F 0 -p1 -i "${patch_file}"
        WORKING_DIRECTORY "${work}/scratch"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        quorvel_wrapper_unpatched ("${name}.patch does not apply:\n${output}")
    endif()
    configure_file("${work}/scratch/${name}" "${work}/${name}" COPYONLY)
    file(REMOVE_RECURSE "${work}/scratch")

    # The wrapper library hands its one source to the plug-in's format target: swap it.
    get_target_property(sources ${wrapper} INTERFACE_SOURCES)
    set(swapped)
    set(found 0)
    foreach(source IN LISTS sources)
        if(source MATCHES "/juce_audio_plugin_client_${format}\\.(cpp|mm)$")
            set(source "${work}/${name}")
            math(EXPR found "${found} + 1")
        endif()
        list(APPEND swapped "${source}")
    endforeach()
    if(NOT found EQUAL 1)
        quorvel_wrapper_unpatched ("its source is not where JUCE 7.0.5 puts it")
    endif()
    set_property(TARGET ${wrapper} PROPERTY INTERFACE_SOURCES "${swapped}")
    set_property(TARGET ${format_target} PROPERTY QUORVEL_WRAPPER_PATCHED ON)
    message(STATUS "JUCE's ${format} wrapper: built with cmake/juce-patches/${name}.patch")
endfunction()
