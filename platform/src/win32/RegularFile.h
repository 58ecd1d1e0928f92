#pragma once
// The layer's own files (caches and their temporary names): read only when they are regular
// files, without waiting on a pipe and up to a size, and made only where nothing stands yet, not
// even a link, so their bytes never land outside the folder.
#include <cstddef>
#include <string>

namespace Win32Internal {

enum class RegularRead { Read, Missing, NotRegular, TooLarge, Failed };

// The whole file in bytes when it is a regular file of at most `largest` bytes; anything else
// leaves bytes empty. A pipe or device is opened without waiting and refused.
RegularRead readRegularFile(const std::string& path, std::size_t largest, std::string& bytes);
// Words for a log line: "no regular file", "too large", ...
const char* describe(RegularRead outcome);

// A new file opened for writing (not inherited by programs we start); -1 with errno EEXIST when
// anything stands at the name, a link included.
int createNewFile(const std::string& path, int permissions = 0644);

} // namespace Win32Internal
