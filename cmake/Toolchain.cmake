# Compiler launcher, sanitizers and the system libraries Debian's JUCE needs.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # A JUCE compile takes minutes; ccache makes clean builds and extra build trees cheap.
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

if(QUORVEL_ASAN AND QUORVEL_TSAN)
    message(FATAL_ERROR "QUORVEL_ASAN and QUORVEL_TSAN cannot be combined")
endif()
if(QUORVEL_FUZZ AND NOT (QUORVEL_ASAN AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    message(FATAL_ERROR "QUORVEL_FUZZ needs clang and QUORVEL_ASAN (make test-asan configures both)")
endif()

function(quorvel_apply_sanitizers target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(scope INTERFACE)
    else()
        set(scope PUBLIC)
    endif()
    if(QUORVEL_ASAN)
        target_compile_options(${target} ${scope} -fsanitize=address,undefined -fno-omit-frame-pointer)
        target_link_options(${target} ${scope} -fsanitize=address,undefined)
        if(QUORVEL_FUZZ)
            # Coverage counters everywhere, JUCE included (its parsers are what the fuzzers
            # drive); only the fuzz executables link libFuzzer's runtime and main.
            target_compile_options(${target} ${scope} -fsanitize=fuzzer-no-link)
        endif()
    elseif(QUORVEL_TSAN)
        target_compile_options(${target} ${scope} -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} ${scope} -fsanitize=thread)
    endif()
endfunction()

# Debian's JUCE links its codecs and image loaders from the system instead of
# its bundled copies, so the pkg-config modules have to be linked explicitly.
function(quorvel_link_system_libraries target)
    if(UNIX AND NOT APPLE AND NOT QUORVEL_JUCE_DIR)
        find_package(PkgConfig REQUIRED)
        pkg_check_modules(QUORVEL_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
            flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
        target_link_libraries(${target} PUBLIC PkgConfig::QUORVEL_SYSTEM_LIBS)
    endif()
endfunction()

# Links target with a layer library and every layer below it. The layers are object libraries,
# whose objects reach only the targets that link them directly; linking all of them here keeps
# each binary's JUCE build (the plug-in's or the tests') after every object that uses it.
function(quorvel_link_layers target)
    set(pending ${ARGN})
    set(done)
    while(pending)
        list(POP_FRONT pending layer)
        if(layer IN_LIST done)
            continue()
        endif()
        list(APPEND done ${layer})
        get_target_property(below ${layer} QUORVEL_LAYERS_BELOW)
        if(below)
            list(APPEND pending ${below})
        endif()
    endwhile()
    target_link_libraries(${target} PRIVATE ${done})
endfunction()
