#pragma once
// Where the suite keeps its files. Honours XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and HOME.

#include <string>

namespace SuitePaths {
std::string ConfigHome();                             // $XDG_CONFIG_HOME/vantoric
std::string DataHome();                               // $XDG_DATA_HOME/vantoric
std::string ProfileConfigDir(const std::string& profile);  // ConfigHome()/profiles/<profile>
std::string ProfileDataDir(const std::string& profile);    // DataHome()/profiles/<profile>
// A profile name is safe as a folder name: not empty, no '/', not "." or "..", no control characters.
bool IsValidProfileName(const std::string& profile);
// mkdir -p with mode 0700 for the leaf; false when it cannot be made.
bool MakeDirs(const std::string& path);
}  // namespace SuitePaths
