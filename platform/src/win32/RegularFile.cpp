// Reading and making the layer's own files (see RegularFile.h).
#include "win32/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Win32Internal {

RegularRead readRegularFile(const std::string& path, std::size_t largest, std::string& bytes)
{
    bytes.clear();
    // Opened without waiting (a pipe's open would wait for a writer), then looked at.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? RegularRead::Missing : RegularRead::Failed;
    struct stat info {};
    RegularRead outcome = RegularRead::Read;
    if (fstat(fd, &info) != 0)
        outcome = RegularRead::Failed;
    else if (!S_ISREG(info.st_mode))
        outcome = RegularRead::NotRegular;
    else if (static_cast<unsigned long long>(info.st_size) > largest)
        outcome = RegularRead::TooLarge;
    if (outcome != RegularRead::Read) {
        close(fd);
        return outcome;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Read to its end, not to the size measured: a file that grows meanwhile stays bounded.
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t at = 0;
    for (;;) {
        if (at == bytes.size()) {
            if (bytes.size() > largest) {
                outcome = RegularRead::TooLarge;
                break;
            }
            bytes.resize(std::min(largest + 1, bytes.size() + 65536));
        }
        const ssize_t n = read(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            outcome = RegularRead::Failed;
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
    }
    close(fd);
    bytes.resize(outcome == RegularRead::Read ? at : 0);
    return outcome;
}

const char* describe(RegularRead outcome)
{
    switch (outcome) {
    case RegularRead::Read:
        return "read";
    case RegularRead::Missing:
        return "missing";
    case RegularRead::NotRegular:
        return "no regular file";
    case RegularRead::TooLarge:
        return "too large";
    case RegularRead::Failed:
        break;
    }
    return "cannot be read";
}

int createNewFile(const std::string& path, int permissions)
{
    // O_EXCL alone refuses a link at the name too; O_NOFOLLOW says so where it is read.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
}

} // namespace Win32Internal
