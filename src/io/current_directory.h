#pragma once

#include <optional>
#include <string>

// The process's current directory, which every name of a run without a directory counts from.
namespace farwatcher::io {

// Makes `directory` (a host path, as given) the current directory. Returns nothing when it is,
// and the host's reason when it cannot be entered ("No such file or directory").
std::optional<std::string> ChangeCurrentDirectory(const std::string& directory);

// The current directory as the host names it ("/home/me/game"); empty when the host cannot say.
std::string CurrentDirectoryName();

}  // namespace farwatcher::io
