# The steps every configure-time copy of a JUCE file shares (PrepareOpenGLContext.cmake,
# PrepareVst3Client.cmake, PrepareAaxClient.cmake).
include_guard(GLOBAL)

# Replaces `old` by `new` in the variable named `var`; `old` must occur exactly once in it, or
# configure fails naming `file`, `what` and what the edit belongs to (`madeFor`, for example
# "the OpenGL edits were"): JUCE's text is no longer the one the edit was written against.
function(qv_edit_once var file what madeFor old new)
    string(FIND "${${var}}" "${old}" first)
    string(FIND "${${var}}" "${old}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "${file}: the text for \"${what}\" is not there exactly once; "
                            "this JUCE is not the one ${madeFor} made for")
    endif()
    string(REPLACE "${old}" "${new}" text "${${var}}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Written only when the text changes, so a new configure rebuilds nothing.
function(qv_write_if_changed path text)
    file(WRITE "${path}.tmp" "${text}")
    file(COPY_FILE "${path}.tmp" "${path}" ONLY_IF_DIFFERENT)
    file(REMOVE "${path}.tmp")
endfunction()
