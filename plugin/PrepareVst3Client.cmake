# Adapts JUCE's VST3 client, at configure time: the client is copied into the build tree with the
# edits below, each of which must match JUCE's text exactly once (configure fails otherwise), and
# the VST3 module compiles the copy in place of JUCE's. The utility headers it includes by relative
# path forward to JUCE's own. Nothing of JUCE is committed. This is the one place that changes
# JUCE's VST3 client; a further change adds an edit here.
include(${CMAKE_CURRENT_LIST_DIR}/JuceEdits.cmake)

set(qv_vst3_src "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(qv_vst3_dst "${CMAKE_CURRENT_BINARY_DIR}/vst3_client/juce_audio_plugin_client")
set(qv_vst3_wrapper "${qv_vst3_src}/VST3/juce_VST3_Wrapper.cpp")

if(NOT EXISTS "${qv_vst3_wrapper}")
    message(FATAL_ERROR "JUCE's VST3 client is missing from ${qv_vst3_src}/VST3")
endif()

file(READ "${qv_vst3_wrapper}" qv_vst3_text)

# A chunk's trailer (int64 0, private tree, int64 size, "JUCEPrivateData") names the size of the
# private tree; JUCE subtracts it from the chunk's size unchecked, so a size larger than the chunk
# made it read far outside it. Such a chunk is refused whole, before anything of it is applied.
qv_edit_once(qv_vst3_text juce_VST3_Wrapper.cpp "trailer size" "the VST3 module was"
"                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
"
"                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                const auto trailerSize = (uint64) (jucePrivDataIdentifierSize + 2 * sizeof (uint64));
                if (size < trailerSize || privateDataSize > size - trailerSize)
                    return;

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
")

# The private tree is read with the product's strict reader: JUCE's trusts its counts and reserves
# or loops as far as a damaged one says. A tree it refuses leaves the bypass as it was.
qv_edit_once(qv_vst3_text juce_VST3_Wrapper.cpp "private tree reader" "the VST3 module was"
"                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty (\"Bypass\", var (false))));
"
"                auto privateData = StateChunk::readTree (data, static_cast<size_t> (sizeInBytes));
                if (privateData.isValid())
                    setBypassed (static_cast<bool> (privateData.getProperty (\"Bypass\", var (false))));
")
qv_edit_once(qv_vst3_text juce_VST3_Wrapper.cpp "strict reader declaration" "the VST3 module was"
"#include <juce_audio_processors/format_types/juce_VST3Common.h>
"
"#include <juce_audio_processors/format_types/juce_VST3Common.h>

namespace StateChunk
{
    // core/StateChunk.h, linked in with the product's code.
    juce::ValueTree readTree (const void* data, size_t numBytes);
}
")

file(MAKE_DIRECTORY "${qv_vst3_dst}/VST3" "${qv_vst3_dst}/utility")

qv_write_if_changed("${qv_vst3_dst}/VST3/juce_VST3_Wrapper.cpp" "${qv_vst3_text}")
foreach(header juce_CheckSettingMacros.h juce_IncludeSystemHeaders.h juce_IncludeModuleHeaders.h
               juce_WindowsHooks.h juce_LinuxMessageThread.h)
    qv_write_if_changed("${qv_vst3_dst}/utility/${header}"
                        "#include <juce_audio_plugin_client/utility/${header}>\n")
endforeach()

# JUCE's VST3 client reaches the module as a source of the interface library it links; that
# source becomes the copy.
get_target_property(qv_vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER qv_vst3_sources EXCLUDE REGEX "/juce_audio_plugin_client/juce_audio_plugin_client_VST3\\.cpp$")
list(LENGTH qv_vst3_sources qv_vst3_others)
get_target_property(qv_vst3_all juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(LENGTH qv_vst3_all qv_vst3_count)
math(EXPR qv_vst3_removed "${qv_vst3_count} - ${qv_vst3_others}")
if(NOT qv_vst3_removed EQUAL 1)
    message(FATAL_ERROR "juce_audio_plugin_client_VST3 does not list JUCE's VST3 client source once: ${qv_vst3_all}")
endif()
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES
             ${qv_vst3_sources} "${qv_vst3_dst}/VST3/juce_VST3_Wrapper.cpp")
