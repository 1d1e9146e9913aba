#pragma once

#include <string>
#include <vector>

#include "io/host_file_system.h"

namespace farwatcher::io {

// HostFileSystem::ListDirectory of this host (directory_listing_posix.cpp or
// directory_listing_windows.cpp) for a path that the host file system has mapped already ("" for
// the current directory). Raises as ListDirectory says.
std::vector<DirectoryEntry> ListHostDirectory(const std::string& path);

}  // namespace farwatcher::io
