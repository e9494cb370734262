# Install rules and CPack: where a Linux user's hosts and desktop look for each part.
#   make install PREFIX=...   copies the tree below into PREFIX (cmake --install --strip)
#   make package              the same tree as a Debian package (prefix /usr) and a tarball
# Only the shipped programs are installed: the tests, benchmarks and soak tool are not.

# Sanitizer builds ship nothing; QUORVEL_PACKAGING tells the tests whether a package can be made.
set(QUORVEL_PACKAGING OFF)
if(NOT (UNIX AND NOT APPLE) OR QUORVEL_ASAN OR QUORVEL_TSAN)
    return()
endif()
set(QUORVEL_PACKAGING ON)

include(GNUInstallDirs)

set(QUORVEL_PACKAGE_NAME quorvel)
set(QUORVEL_PACKAGE_CONTACT "Kelvo <quorvel@kelvo.audio>")
set(QUORVEL_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

# Hosts scan <prefix>/lib/vst3 and <prefix>/lib/lv2 themselves, never a multiarch folder.
set(QUORVEL_VST3_INSTALL_DIR "lib/vst3")
set(QUORVEL_LV2_INSTALL_DIR "lib/lv2")
set(QUORVEL_DOC_INSTALL_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${QUORVEL_PACKAGE_NAME}")

# Folders the install makes read 755 whatever the umask of the one who builds (files get 644).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The VST3 bundle: the module in Contents/<arch>-linux, as JUCE lays it out in the build.
if(TARGET Quorvel_VST3)
    install(TARGETS Quorvel_VST3
        LIBRARY DESTINATION "${QUORVEL_VST3_INSTALL_DIR}/Quorvel.vst3/Contents/${JUCE_TARGET_ARCHITECTURE}-linux"
        COMPONENT plugins)
endif()

# The LV2 bundle: the module and the Turtle files JUCE's helper wrote beside it.
if(TARGET Quorvel_LV2)
    install(TARGETS Quorvel_LV2
        LIBRARY DESTINATION "${QUORVEL_LV2_INSTALL_DIR}/Quorvel.lv2"
        COMPONENT plugins)
    install(FILES
            "$<TARGET_FILE_DIR:Quorvel_LV2>/manifest.ttl"
            "$<TARGET_FILE_DIR:Quorvel_LV2>/dsp.ttl"
            "$<TARGET_FILE_DIR:Quorvel_LV2>/ui.ttl"
        DESTINATION "${QUORVEL_LV2_INSTALL_DIR}/Quorvel.lv2"
        COMPONENT plugins)
endif()

if(TARGET Quorvel_Standalone)
    install(TARGETS Quorvel_Standalone RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programs)
    install(FILES "${QUORVEL_PACKAGING_DIR}/quorvel.desktop"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications" COMPONENT programs)
    install(FILES "${QUORVEL_PACKAGING_DIR}/quorvel.svg"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps" COMPONENT programs)
endif()
install(TARGETS quorvel-render quorvel-snapshot RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programs)

# Debian wants the changelog and manual pages compressed with gzip -9n (no name or time stamp
# inside), done here at configure time.
function(quorvel_gzip source destination)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    get_filename_component(folder "${destination}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    execute_process(
        COMMAND gzip -9n -c "${source}"
        OUTPUT_FILE "${destination}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
endfunction()

# The package's version is the project's: its changelog must say what that version brings.
file(STRINGS "${QUORVEL_PACKAGING_DIR}/changelog" quorvel_changelog_top LIMIT_COUNT 1)
if(NOT quorvel_changelog_top MATCHES "^${QUORVEL_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog does not start with an entry for version ${PROJECT_VERSION}")
endif()
set(QUORVEL_CHANGELOG_GZ "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
quorvel_gzip("${QUORVEL_PACKAGING_DIR}/changelog" "${QUORVEL_CHANGELOG_GZ}")

# The manual pages carry the version (@PROJECT_VERSION@) in their footer.
set(quorvel_manual_pages)
foreach(page Quorvel quorvel-render quorvel-snapshot)
    set(page_dir "${CMAKE_BINARY_DIR}/packaging/man")
    configure_file("${QUORVEL_PACKAGING_DIR}/man/${page}.1" "${page_dir}/${page}.1" @ONLY)
    quorvel_gzip("${page_dir}/${page}.1" "${page_dir}/${page}.1.gz")
    list(APPEND quorvel_manual_pages "${page_dir}/${page}.1.gz")
endforeach()
install(FILES ${quorvel_manual_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT programs)

install(FILES
        "${QUORVEL_PACKAGING_DIR}/copyright"
        "${QUORVEL_CHANGELOG_GZ}"
        "${PROJECT_SOURCE_DIR}/resources/SpaceGrotesk-OFL.txt"
    DESTINATION "${QUORVEL_DOC_INSTALL_DIR}"
    COMPONENT programs)

set(CPACK_PACKAGE_NAME "${QUORVEL_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "Kelvo")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "granular memory audio effect (VST3, LV2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvel records everything it hears into a five-second memory and plays it
back as short grains from random places behind the write head, sometimes
reversed and pitch-shifted, panned across the stereo field and fed back
through damping and saturation. Four LFOs modulate its main parameters.

This package holds the VST3 and LV2 plug-ins, the standalone application and
the command-line tools quorvel-render (runs the effect on an audio file) and
quorvel-snapshot (paints the editor into a PNG).")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kelvo.audio")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_FILE_NAME "${QUORVEL_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The linked libraries come from dpkg-shlibdeps on the installed binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens these X11 libraries with dlopen, where dpkg-shlibdeps cannot see them: the editor
# and the Standalone need the first two and use the others when present
# (juce_gui_basics/native/x11/juce_linux_X11_Symbols.h).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The package installs into /usr; the tarball holds the same tree from its top folder down,
# to be unpacked into any prefix (README).
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake")

include(CPack)
