# Windows parts of the build, included by the top-level CMakeLists.txt after the plug-in target.

# The image libraries behind juce_graphics. With MinGW they are the static ones that
# scripts/windows-deps.sh cross-builds; zlib is MinGW's own (static, so no DLL ships).
function(ln27_windows_image_libs)
    find_path(LN27_WIN_PNG_INCLUDE png.h REQUIRED)
    find_path(LN27_WIN_JPEG_INCLUDE jpeglib.h REQUIRED)
    find_library(LN27_WIN_PNG NAMES libpng16.a png16 libpng16 png REQUIRED)
    find_library(LN27_WIN_JPEG NAMES libjpeg.a jpeg REQUIRED)
    find_library(LN27_WIN_ZLIB NAMES libz.a z zlib REQUIRED)
    add_library(LN27WinImageLibs INTERFACE)
    if(MINGW)
        # Ahead of the real jpeglib.h, which it includes next.
        target_include_directories(LN27WinImageLibs INTERFACE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/mingw-shim)
    endif()
    target_include_directories(LN27WinImageLibs INTERFACE ${LN27_WIN_PNG_INCLUDE} ${LN27_WIN_JPEG_INCLUDE})
    target_link_libraries(LN27WinImageLibs INTERFACE ${LN27_WIN_PNG} ${LN27_WIN_JPEG} ${LN27_WIN_ZLIB})
endfunction()

# The version resource of both deliverables carries its own version, independent of the
# plug-in's; company and product name are the plug-in target's. The manifest asks for the
# invoker's execution level and version 6 of the common controls. JUCE writes a resource of its
# own (with the plug-in version) for the standalone program only: that one is replaced by ours.
set(LN27_WIN_RESOURCE_VERSION 2.0.5 CACHE STRING "File and product version of the Windows binaries")

function(ln27_windows_version_resource shared_target wrapper_target kind)
    get_target_property(company ${shared_target} JUCE_COMPANY_NAME)
    get_target_property(product ${shared_target} JUCE_PRODUCT_NAME)
    get_target_property(icon ${shared_target} JUCE_ICON_FILE)
    string(REPLACE "." "," commas "${LN27_WIN_RESOURCE_VERSION}")
    string(REGEX MATCHALL "," found "${commas}")
    list(LENGTH found n)
    while(n LESS 3)
        string(APPEND commas ",0")
        math(EXPR n "${n} + 1")
    endwhile()

    set(LN27_RC_COMPANY "${company}")
    set(LN27_RC_PRODUCT "${product}")
    set(LN27_RC_VERSION "${LN27_WIN_RESOURCE_VERSION}")
    set(LN27_RC_VERSION_COMMAS "${commas}")
    set(LN27_RC_ICON "")
    if(kind STREQUAL "Standalone")
        set(LN27_RC_FILETYPE VFT_APP)
        set(LN27_RC_FILENAME "${product}.exe")
        set(manifest_id 1)  # CREATEPROCESS_MANIFEST_RESOURCE_ID
        if(icon)
            set(LN27_RC_ICON "IDI_ICON1 ICON DISCARDABLE \"${icon}\"\nIDI_ICON2 ICON DISCARDABLE \"${icon}\"")
        endif()
    else()
        set(LN27_RC_FILETYPE VFT_DLL)
        set(LN27_RC_FILENAME "${product}.vst3")
        set(manifest_id 2)  # ISOLATIONAWARE_MANIFEST_RESOURCE_ID, the one a DLL's loader reads
    endif()
    set(manifest ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LN27.manifest)
    if(MSVC)
        # MSVC's linker writes a manifest of its own and merges this one into it.
        set(LN27_RC_MANIFEST "")
        target_sources(${wrapper_target} PRIVATE ${manifest})
    else()
        set(LN27_RC_MANIFEST "${manifest_id} 24 \"${manifest}\"")
    endif()

    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${wrapper_target}_version.rc)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LN27Version.rc.in ${rc} @ONLY)
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
    if(LN27_RC_ICON)
        set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${icon})
    endif()

    get_target_property(sources ${wrapper_target} SOURCES)
    if(NOT sources)
        set(sources)
    endif()
    list(FILTER sources EXCLUDE REGEX "/JuceLibraryCode/resources\\.rc$")
    list(APPEND sources ${rc})
    set_property(TARGET ${wrapper_target} PROPERTY SOURCES ${sources})
endfunction()

ln27_windows_image_libs()
target_link_libraries(LN27 PUBLIC LN27WinImageLibs)
ln27_windows_version_resource(LN27 LN27_VST3 VST3)
ln27_windows_version_resource(LN27 LN27_Standalone Standalone)

# JUCE marks the VST3 bundle's icon files with Windows' attrib after linking. A Linux build
# machine has neither the tool nor the file attribute: the name resolves to a command that does
# nothing (a COMMAND naming an executable target runs that target's file).
if(CMAKE_HOST_UNIX AND NOT TARGET attrib)
    find_program(LN27_TRUE_COMMAND true REQUIRED)
    add_executable(attrib IMPORTED)
    set_target_properties(attrib PROPERTIES IMPORTED_LOCATION ${LN27_TRUE_COMMAND})
endif()
