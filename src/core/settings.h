#pragma once
// Settings supplied with the build: the advertisement identifiers. They are
// identifiers, not secrets; a release build replaces them with its own.

namespace pr {

inline constexpr const char* kAdAppId = "app000000000000000000";
inline constexpr const char* kAdZoneId = "vz000000000000000001";
inline constexpr const char* kAdZoneId2 = "vz000000000000000002";
inline constexpr const char* kAdZoneId3 = "vz000000000000000003";
inline constexpr const char* kAdInterstitialUnit = "ca-app-pub-0000000000000000/0000000000";

}  // namespace pr
