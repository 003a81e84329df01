// The least of the store's requests that the updates panel and the content jobs call. The
// store's preset road brings the full versions of these members; this file then goes.
#include "web/API_Adaptor.h"

#include "core/Constants.h"

void API_Adaptor::sendErrorEmail (const juce::String& subject, const juce::String& message)
{
    if (getBaseUrl().isEmpty())
        return;

    performPost (endpoint ("send_error_email/").withParameter ("subject", subject).withParameter ("message", message), 5000, nullptr);
}

void API_Adaptor::fetchClipLinks (int clipId, const juce::String& packName)
{
    if (getBaseUrl().isEmpty())
        return;

    auto url = endpoint ("audioclip/get_audio_info/").withParameter ("id", juce::String (clipId));
    if (userDataHandle.hasProperty ("email"))
        url = url.withParameter ("email", userDataHandle.getProperty ("email").toString());
    if (packName.isNotEmpty())
        url = url.withParameter ("pack", packName);

    const auto reply = makeReply (url, performPost (url, 10000, nullptr).text);
    auto record = reply.response.getChildWithName ("resp");
    if (! record.isValid())
        record = reply.response;

    const auto link = record.hasProperty ("download_link") ? record["download_link"].toString()
                                                           : record["preview_link"].toString();
    if (link.isNotEmpty())
        downloadToCache (juce::URL (link));
}
