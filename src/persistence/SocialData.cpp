/*
 * Unlinks the providers and logs which are linked. The linked flags alone decide whether Dump
 * prints a name and picture: after Reset these are still held but no longer logged. Ids, tokens
 * and auth codes stay out of the log either way.
 */
#include "persistence/SocialData.h"

#include "engine/core/Log.h"

namespace tilvo {

using engine::Log;

void SocialData::Reset() {
    FBLinked = false;
    GLinked = false;
    AppleLinked = false;
}

void SocialData::Dump() const {
    // The log texts are fixed, their misspelling included.
    Log::Info("FB Linked: {0}", FBLinked);
    if (FBLinked) {
        Log::InfoText("FB Name: " + FBFullName);
        Log::InfoText("FB Picutre: " + FBPictureUrl);
    }
    Log::Info("G Linked: {0}", GLinked);
    if (GLinked) {
        Log::InfoText("G Name: " + GFullName);
        Log::InfoText("G Picutre: " + GPictureUrl);
    }
    Log::Info("Apple Linked: {0}", AppleLinked);
    if (AppleLinked) {
        Log::InfoText("Apple Name: " + AppleFullName);
        Log::InfoText("Apple Picutre: " + ApplePictureUrl);
    }
}

}  // namespace tilvo
