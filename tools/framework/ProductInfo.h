// The suite's own name and version, the same in every program: window
// captions end with the title, the about box and the console banner show it.
#pragma once

namespace Quorvex {

inline constexpr const char* kProductTitle = "Korvane";
inline constexpr const char* kProductVersion = "19.4";
inline constexpr const char* kProductOwner = "The Korvane developers";
inline constexpr const char* kProductHomePage = "https://korvane.example/";
// The newest version, as "major.minor", for the launcher's update check.
inline constexpr const char* kProductUpdateFile = "https://korvane.example/update.ver";

} // namespace Quorvex
