# cmake -DROOT=<source folder> -P CheckLayers.cmake
# Fails when a file includes a header from a layer its own layer may not know, or a JUCE module
# its layer does not link. The map below is the one ARCHITECTURE.md draws.
cmake_minimum_required(VERSION 3.22)
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
    message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P CheckLayers.cmake")
endif()

# The layers each layer may include, besides its own folder.
set(below_vocabulary "")
set(below_engine "")
set(below_modulation vocabulary)
set(below_presets vocabulary)
set(below_editor vocabulary modulation presets)
set(below_plugin vocabulary engine modulation presets editor)
set(layers vocabulary engine modulation presets editor plugin)

# Layers limited to some JUCE modules; the others may use any.
set(juce_engine juce_core)

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
set(violations "")

foreach(file IN LISTS files)
    string(REGEX MATCH "^[^/]+" layer "${file}")
    if(NOT layer IN_LIST layers)
        if(file MATCHES "/")
            string(APPEND violations "\n  ${file}: folder '${layer}' is not a layer; add it to the map")
        endif()
        continue()
    endif()

    file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
        if(line MATCHES "#[ \t]*include[ \t]*\"([^/\"]+)/[^\"]*\"")
            set(target "${CMAKE_MATCH_1}")
            if(target IN_LIST layers AND NOT target STREQUAL layer AND NOT target IN_LIST below_${layer})
                string(APPEND violations "\n  ${file}: ${layer} includes ${target} (${line})")
            endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<(juce_[a-z_]+)/" AND DEFINED juce_${layer})
            if(NOT CMAKE_MATCH_1 IN_LIST juce_${layer})
                string(APPEND violations "\n  ${file}: ${layer} may use only ${juce_${layer}} (${line})")
            endif()
        endif()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "includes against the layers:${violations}")
endif()
list(LENGTH files count)
message(STATUS "${count} files include only downwards")
