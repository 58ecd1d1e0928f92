/*
 * Test helpers built on the file system and /proc: a self-removing temporary folder, a
 * working-folder switch undone on destruction, whole-file byte and text I/O, UTF-16LE encoding,
 * and build folders taken from the environment. machineSlowness reads the load average, and
 * waitPatiently reads it again about once a second so its bound follows the load.
 * unusedDisplayNumber checks each candidate against the file system, the Unix socket table and
 * both TCP tables.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace TestSupport {

// create_directory returns false without an error when the name already exists, so a clash of
// random names just tries another, up to 100 times before throwing.
TempDir::TempDir()
{
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("ulvo-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// The error-code overload keeps the destructor from throwing; a folder already gone is ignored.
TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

// The old folder is read in the initializer, before the change; if the change throws, no object
// exists and nothing is restored.
ScopedCwd::ScopedCwd(const fs::path& dir) : m_old(fs::current_path())
{
    fs::current_path(dir);
}

ScopedCwd::~ScopedCwd()
{
    std::error_code ec;
    fs::current_path(m_old, ec);
}

// A file that cannot be opened reads as empty with no error, and so does readText.
std::vector<uint8_t> readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const fs::path& file, const std::string& text)
{
    writeBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string readText(const fs::path& file)
{
    auto bytes = readBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> utf16le(const std::wstring& text, bool withBom)
{
    std::vector<uint8_t> out;
    if (withBom) {
        out.push_back(0xFF);
        out.push_back(0xFE);
    }
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (wchar_t ch : text) {
        uint32_t c = static_cast<uint32_t>(ch);
        // Code points past 0xFFFF become a surrogate pair: 0x1F600 leaves c = 0xF600, giving
        // 0xD800 + 0x3D = 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// A variable that is set but empty counts as unset, so the build's default is used.
static fs::path envPath(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return fs::path(value && *value ? value : fallback);
}

fs::path sourceDir()
{
    return envPath("ULVO_SOURCE_DIR", ULVO_DEFAULT_SOURCE_DIR);
}
fs::path runtimeDir()
{
    return envPath("ULVO_RUNTIME_DIR", ULVO_DEFAULT_RUNTIME_DIR);
}
fs::path binDir()
{
    return envPath("ULVO_BIN_DIR", ULVO_DEFAULT_BIN_DIR);
}

double machineSlowness()
{
    double load = 0.0;
    std::ifstream loadavg("/proc/loadavg");
    // Only the first field, the one-minute average, is read; an unreadable file means slowness 1.
    if (!(loadavg >> load))
        return 1.0;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Load 6 on 4 cores gives 1.5; load 1 on 8 cores gives 0.125, raised to 1.
    return std::clamp(load / cores, 1.0, 8.0);
}

bool waitPatiently(std::chrono::milliseconds quietBound, const std::function<bool()>& done,
                   std::chrono::milliseconds poll)
{
    const auto start = std::chrono::steady_clock::now();
    // done() is tested before the clock, so a condition that already holds returns true at once.
    auto bound = quietBound * machineSlowness();
    auto lastLook = start;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastLook >= std::chrono::seconds(1)) {
            // The bound only grows: with 30 s and slowness 2 it starts at 60 s; slowness falling
            // to 1 keeps 60 s, rising to 3 makes 90 s.
            bound = std::max(bound, quietBound * machineSlowness());
            lastLook = now;
        }
        if (now - start >= bound)
            return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

namespace {

// True when a line of /proc/net/unix names the socket path (the abstract one starts with '@').
bool unixSocketListed(const std::string& path)
{
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
        // Everything after the last space must equal the path exactly, so a longer path sharing
        // the prefix does not match.
        const std::size_t space = line.rfind(' ');
        if (space != std::string::npos && line.compare(space + 1, std::string::npos, path) == 0)
            return true;
    }
    return false;
}

// True when something listens on the TCP port (IPv4 or IPv6, any address).
bool tcpPortListening(unsigned port)
{
    char wanted[8];
    // The tables give the local port as four uppercase hex digits after a colon: display 1000 uses
    // port 7000, sought as ":1B58".
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    for (const char* file : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream table(file);
        std::string line;
        std::getline(table, line); // the header
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // State 0A is listening; comparing the last five characters of the local address works
            // for both the IPv4 and the IPv6 table.
            if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int unusedDisplayNumber()
{
    for (int number = 1000; number < 2000; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        std::error_code error;
        // A failed existence check counts as taken, and so does a lock file alone.
        if (std::filesystem::exists(socket, error) || error ||
            std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock", error) || error)
            continue;
        if (unixSocketListed(socket) || unixSocketListed("@" + socket) || tcpPortListening(6000 + number))
            continue;
        return number;
    }
    // Every number from 1000 to 1999 was taken.
    return -1;
}

} // namespace TestSupport
