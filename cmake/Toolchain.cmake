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

function(quorvel_apply_sanitizers target)
    if(QUORVEL_ASAN)
        target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    elseif(QUORVEL_TSAN)
        target_compile_options(${target} PUBLIC -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=thread)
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
