# Prepares JUCE's AAX client for a build on Linux, at configure time. Debian's JUCE forces AAX
# off in juce_CheckSettingMacros.h; the client is copied into the build tree beside a copy of that
# header without Debian's AAX block, and the other utility headers it includes by relative path
# forward to JUCE's own. Nothing of JUCE is committed. Sets QV_AAX_CLIENT_SOURCE.
include(${CMAKE_CURRENT_LIST_DIR}/JuceEdits.cmake)

set(qv_client_src "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(qv_client_dst "${CMAKE_CURRENT_BINARY_DIR}/aax_client/juce_audio_plugin_client")

if(NOT EXISTS "${qv_client_src}/AAX/juce_AAX_Wrapper.cpp")
    message(FATAL_ERROR "JUCE's AAX client is missing from ${qv_client_src}/AAX")
endif()

file(MAKE_DIRECTORY "${qv_client_dst}/utility")
file(COPY "${qv_client_src}/AAX/" DESTINATION "${qv_client_dst}/AAX")

file(READ "${qv_client_src}/utility/juce_CheckSettingMacros.h" qv_settings)
set(qv_debian_block
"#if JucePlugin_Build_AAX
# warning JUCE/Debian disabled AAX support
# undef JucePlugin_Build_AAX
# define JucePlugin_Build_AAX 0
#endif
")
qv_edit_once(qv_settings juce_CheckSettingMacros.h "Debian's AAX block" "the AAX module was"
             "${qv_debian_block}" "")

qv_write_if_changed("${qv_client_dst}/utility/juce_CheckSettingMacros.h" "${qv_settings}")

foreach(header juce_IncludeSystemHeaders.h juce_IncludeModuleHeaders.h juce_WindowsHooks.h)
    qv_write_if_changed("${qv_client_dst}/utility/${header}"
                        "#include <juce_audio_plugin_client/utility/${header}>\n")
endforeach()

set(QV_AAX_CLIENT_SOURCE "${qv_client_dst}/AAX/juce_AAX_Wrapper.cpp")
