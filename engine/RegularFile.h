// Opens a file from outside for reading only when it is a regular file: a pipe in its place would
// hold the open until a writer comes, and a device (/dev/zero) would never end.
#pragma once

#include <cstdio>
#include <string>

enum class RegularFileOpen
{
    Opened,
    NotRegular,  // a pipe, device, socket or folder: nothing was read
    Failed,      // missing, no permission
};

// The stream (binary, blocking) in `file` on RegularFileOpen::Opened, null otherwise.
RegularFileOpen OpenRegularFile(const std::string& path, std::FILE*& file);
