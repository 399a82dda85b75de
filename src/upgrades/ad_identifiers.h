#pragma once
// The forms of the advertisement identifiers the build supplies.
#include <string>

#include "engine/services.h"

namespace pr {

// The one log line naming every identifier of a wrong form, or "" when all are well formed.
// AppId: three letters and 18 hexadecimal digits; ZoneId, ZoneId2, ZoneId3: two letters and 18
// hexadecimal digits; InterstitialUnit: "ca-app-pub-", 16 digits, "/" and 10 digits.
std::string malformed_ad_identifiers(const BuildSettings& s);

}  // namespace pr
