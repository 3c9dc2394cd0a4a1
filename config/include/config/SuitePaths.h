#pragma once
// Where the suite keeps its files. Honours XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and HOME.

#include <string>

namespace SuitePaths {
std::string ConfigHome(); // $XDG_CONFIG_HOME/vantoric
std::string DataHome();   // $XDG_DATA_HOME/vantoric
std::string CacheHome();  // $XDG_CACHE_HOME/vantoric
// Unset or relative XDG_* values fall back to $HOME/.config, $HOME/.local/share, $HOME/.cache
// (and $HOME to the password database's home folder).
// Both are empty for a name that IsValidProfileName rejects, so a name can never reach outside.
std::string ProfileConfigDir(const std::string& profile); // ConfigHome()/profiles/<profile>
std::string ProfileDataDir(const std::string& profile);   // DataHome()/profiles/<profile>
// A profile name is safe as a folder name: not empty, no '/', not "." or "..", no control characters.
bool IsValidProfileName(const std::string& profile);
// mkdir -p with mode 0700 for the leaf; false when it cannot be made.
bool MakeDirs(const std::string& path);
// The signed-on user's login name (password database, else $USER), always a valid profile name
// ("default" when neither gives one): the name of the profile created on first start.
std::string UserName();
} // namespace SuitePaths
