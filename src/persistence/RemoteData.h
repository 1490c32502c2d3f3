// Root of the account save: the backend account with the player's last choices and statistics,
// and the linked social identities. Its JSON form is the account save the backend receives.
#pragma once

#include "persistence/SaveMetadata.h"
#include "persistence/SocialData.h"
#include "persistence/UserData.h"

#include <memory>
#include <string_view>

namespace tilvo {

class RemoteData {
public:
    static constexpr std::string_view ClassName = "RemoteData";

    RemoteData();  // every sub-record with its defaults

    // Null sub-records occur only in a record loaded from a save that lacked them.
    std::unique_ptr<SaveMetadata> Metadata;
    std::unique_ptr<UserData> User;
    std::unique_ptr<SocialData> Social;

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Metadata", self.Metadata);
        field("User", self.User);
        field("Social", self.Social);
    }

    void Reset();  // logs
    void Dump() const;
};

}  // namespace tilvo
