/*
 * Decides at start which folder the game runs in and where it writes. enterRuntimeFolder takes the
 * process's candidates (the working folder, then ../share/threematch and ../run beside the
 * executable), moves into the first one holdsGameData accepts, and asks chooseWritableFolders for
 * user folders when that folder is installed, missing or not writable. Paths reach the engine
 * through engineName as wide strings with backslashes. Environment lookups go through a passed-in
 * function, so a caller may pass any lookup in place of processEnvironment. missingDataText and
 * claimLogFolder reuse the same checks for the no-data message and for a log folder another
 * running game holds.
 */
#include "StartFolders.h"

#include <windows.h>
#include <platform_app.h>

#include "foundation/app/SaveFolderLock.h"
#include "foundation/files/GOBFile.h"
#include "foundation/logging/LogFolder.h"
#include "foundation/logging/Logger.h"
#include "graphics/effects/Effect.h"
#include "threematch/controller/ThreeMatchGame.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace StartFolders {

namespace {

bool isFolder(const fs::path& path)
{
    // A missing path or a denied lookup lands in the error_code and reads as false, so no
    // exception leaves here.
    std::error_code error;
    return fs::is_directory(path, error);
}

// Like isFolder for regular files; is_regular_file follows a symlink, so a link to a file counts.
bool isFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

fs::path withoutTrailingSlash(const std::string& path)
{
    // "/a/b/" stays "/a/b/" after lexical_normal, with an empty filename, and parent_path gives
    // "/a/b". "/" has no filename but equals its root path, so it is kept rather than emptied.
    fs::path normal = fs::path(path).lexically_normal();
    return normal.has_filename() || normal == normal.root_path() ? normal : normal.parent_path();
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
fs::path baseFolder(const Environment& environment, const char* variable, const char* underHome)
{
    // A relative value is passed over: with XDG_STATE_HOME="state" and HOME=/home/u, the answer
    // for ".local/state" is /home/u/.local/state.
    const std::string value = environment(variable);
    if (!value.empty() && value.front() == '/')
        return value;
    return fs::path(environment("HOME")) / underHome;
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file ("$HOME/..." or an absolute path).
std::string picturesEntry(const fs::path& file, const std::string& home)
{
    // A handful of lines: a pipe at the name would hold the start, anything large is no such file.
    constexpr std::uintmax_t kLargest = 64 * 1024;
    std::error_code error;
    // A failing file_size sets error and returns the largest uintmax_t, which also exceeds
    // kLargest; either way the file is skipped.
    if (!fs::is_regular_file(file, error) || fs::file_size(file, error) > kLargest || error)
        return {};
    std::ifstream in(file);
    std::string line;
    std::string found;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        // Leading blanks are skipped, and lines without the key, such as "#" comments, are passed
        // over.
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading "$HOME" is expanded: with home "/home/u", "$HOME/Bilder" becomes
        // "/home/u/Bilder". Other forms stay as written, and picturesFolder rejects any that do
        // not start with '/'.
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        found = value; // the last entry wins, as when the file is sourced
    }
    return found;
}

} // namespace

bool opensAsArchive(const fs::path& file)
{
    if (!isFile(file))
        return false;
    // The size is read before the open so readHeader can check the header and table against it; a
    // failed size or open counts as no archive. The entry count and problem text readHeader fills
    // in are dropped, and only its verdict is returned.
    std::error_code error;
    const uint64_t size = fs::file_size(file, error);
    std::FILE* handle = error ? nullptr : std::fopen(file.c_str(), "rb");
    if (!handle)
        return false;
    uint32_t count = 0;
    std::wstring problem;
    const bool archive = Ulvo::GOBFile::readHeader(handle, size, count, problem);
    std::fclose(handle);
    return archive;
}

bool holdsGameData(const fs::path& folder)
{
    // An empty or foreign file of the archive's name holds nothing to show.
    if (opensAsArchive(folder / "Lumaro.gob"))
        return true;
    // Any folder may hold a "data" folder of its own (a home folder does); only the files the
    // start reads first make it the game's.
    for (const char* file : kFirstLooseFiles) {
        // Every loose file must be there: data/texte.lng without data/font.fnt rejects the folder.
        if (!isFile(folder / file))
            return false;
    }
    return true;
}

bool unreadable(const fs::path& folder)
{
    // A missing folder is not unreadable, which keeps missingDataText from marking folders that
    // were never looked into.
    if (!isFolder(folder))
        return false;
    // Listing the folder and opening files beneath it need both read and search permission.
    if (access(folder.c_str(), R_OK | X_OK) != 0)
        return true;
    std::vector<fs::path> held{folder / "Lumaro.gob"};
    for (const char* file : kFirstLooseFiles)
        held.push_back(folder / file);
    for (const fs::path& file : held) {
        std::error_code error;
        // Only files that exist are checked, so a folder without the archive is not marked for
        // that alone; exists answers false when the lookup fails.
        if (fs::exists(file, error) && access(file.c_str(), R_OK) != 0)
            return true;
    }
    // A "data" folder the start cannot look into.
    return isFolder(folder / "data") && access((folder / "data").c_str(), R_OK | X_OK) != 0;
}

std::wstring missingDataText(const std::vector<fs::path>& candidates)
{
    std::wstring text = L"Keine Spieldaten gefunden:\nweder \"Lumaro.gob\" noch die Dateien des Ordners \"data\" "
                        L"liegen in einem dieser Ordner:\n";
    bool denied = false;
    for (const fs::path& folder : candidates) {
        // Only folders that exist were looked into.
        if (folder.empty() || !isFolder(folder))
            continue;
        text += L"\"" + widen(folder) + L"\"";
        const fs::path archive = folder / "Lumaro.gob";
        // The access check keeps an unreadable archive, which also fails opensAsArchive, from
        // being called damaged; unreadable reports it as no read access instead.
        if (isFile(archive) && access(archive.c_str(), R_OK) == 0 && !opensAsArchive(archive))
            text += L" (\"Lumaro.gob\" ist beschädigt)";
        if (unreadable(folder)) {
            text += L" (kein Lesezugriff)";
            denied = true;
        }
        text += L"\n";
    }
    // One folder without read access is enough for the advice about permissions instead of a
    // reinstall.
    text += denied ? L"Bitte die Zugriffsrechte prüfen: der Benutzer muss die Spieldaten lesen dürfen."
                   : L"Bitte das Spiel neu installieren.";
    return text;
}

std::vector<fs::path> candidates(const fs::path& executable, const fs::path& workingFolder)
{
    // The working folder goes first, so a start inside a runtime folder wins over an install.
    std::vector<fs::path> list{workingFolder};
    if (!executable.empty()) {
        // For /usr/bin/threematch the prefix is /usr, giving /usr/share/threematch and /usr/run.
        // An empty executable path, when the link could not be read, leaves only the working
        // folder.
        const fs::path prefix = executable.parent_path().parent_path();
        list.push_back(prefix / "share" / kProgram);
        list.push_back(prefix / "run");
    }
    return list;
}

bool isInstalled(const fs::path& folder)
{
    // Normalised first, so "/usr/share/threematch/" matches just as the form without the slash
    // does.
    const fs::path normal = withoutTrailingSlash(folder.string());
    return normal.filename() == kProgram && normal.parent_path().filename() == "share";
}

fs::path findRuntimeFolder(const std::vector<fs::path>& candidates)
{
    for (const fs::path& folder : candidates) {
        // Empty entries, left by a working folder that could not be read, are passed over.
        if (!folder.empty() && holdsGameData(folder))
            return folder;
    }
    return {};
}

fs::path picturesFolder(const Environment& environment)
{
    const std::string home = environment("HOME");
    // The user-dirs.dirs file is read first; the variable is asked only when the file names no
    // folder.
    std::string value = picturesEntry(baseFolder(environment, "XDG_CONFIG_HOME", ".config") / "user-dirs.dirs", home);
    if (value.empty())
        value = environment("XDG_PICTURES_DIR");
    if (value.empty() || value.front() != '/')
        return {};
    const fs::path folder = withoutTrailingSlash(value);
    // xdg-user-dir answers the home folder for a folder not set up; pictures do not go there.
    if (!home.empty() && folder == withoutTrailingSlash(home))
        return {};
    // A folder that does not exist gives an empty path, and chooseWritableFolders then falls back
    // to the data folder.
    return isFolder(folder) ? folder : fs::path();
}

WritableFolders chooseWritableFolders(bool runtimeFolderWritable, const Environment& environment)
{
    WritableFolders folders;
    // A writable runtime folder leaves all three paths empty, which enterRuntimeFolder reads as
    // keeping the engine's own places.
    if (runtimeFolderWritable)
        return folders;
    // With HOME=/home/u and no XDG variables: /home/u/.local/state/threematch/logs, and below,
    // /home/u/.cache/threematch/compiled-effects.
    folders.logs = baseFolder(environment, "XDG_STATE_HOME", ".local/state") / kProgram / "logs";
    folders.screenshots = picturesFolder(environment);
    if (folders.screenshots.empty())
        folders.screenshots = baseFolder(environment, "XDG_DATA_HOME", ".local/share") / kProgram / "screenshots";
    folders.effects = baseFolder(environment, "XDG_CACHE_HOME", ".cache") / kProgram / "compiled-effects";
    return folders;
}

std::string processEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    if (value && *value)
        return value;
    // Without HOME the user's folders are still the account's, never relative to the data folder.
    if (std::string(name) == "HOME") {
        // getpwuid reads the account database for the real user id; a missing entry or home gives
        // an empty string.
        if (const passwd* account = getpwuid(getuid()))
            return account->pw_dir ? account->pw_dir : "";
    }
    return "";
}

std::vector<fs::path> processCandidates()
{
    std::error_code error;
    // Both calls report through error; a failure gives an empty path, which candidates and
    // findRuntimeFolder pass over.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    const fs::path working = fs::current_path(error);
    return candidates(executable, working);
}

std::wstring widen(const fs::path& path)
{
    const std::string text = path.string();
    // UTF-8 never gives more UTF-16 units than it has bytes, so text.size() wide characters are
    // enough. The string is cut to the count returned, and a failed conversion, which returns 0,
    // leaves it empty.
    std::wstring wide(text.size(), L'\0');
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), int(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return wide;
}

std::wstring engineName(const fs::path& path)
{
    std::wstring wide = widen(path);
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    return wide;
}

std::wstring claimLogFolder(Ulvo::SaveFolderLock& lock, const Environment& environment)
{
    std::error_code error;
    // The engine's log folder as a Linux path, created before the lock is taken on it.
    const fs::path current = fs::absolute(PlatformMapPath(Ulvo::logFolder()), error);
    fs::create_directories(current, error);
    // Unless another game holds the folder, the logs stay there and the answer is empty.
    if (lock.take(Ulvo::logFolder()) != Ulvo::SaveFolderLock::IN_USE)
        return {};
    // The state folder a start from an installed folder would use, taken whatever the runtime
    // folder allows.
    const fs::path own = chooseWritableFolders(false, environment).logs;
    error.clear();
    fs::create_directories(own, error);
    // The second folder is usable only if it could be made and does not resolve to the folder
    // already in use.
    const bool usable = !error && isFolder(own) && !fs::equivalent(own, current, error);
    if (usable && lock.take(engineName(own)) != Ulvo::SaveFolderLock::IN_USE) {
        Ulvo::setLogFolder(engineName(own));
        return L"Die Protokolle in \"" + widen(current) +
               L"\" gehören einem laufenden Spiel; dieses schreibt "
               L"seine nach \"" +
               widen(own) + L"\"";
    }
    // Lowering logSwitch turns the logs off for this run; the note goes to stderr since no log
    // file will hold it.
    --Ulvo::logSwitch();
    std::fprintf(stderr, "%s: the logs in \"%s\"%s belong to running games; this one writes none\n", kProgram,
                 current.c_str(), usable ? (" and \"" + own.string() + "\"").c_str() : "");
    return {};
}

void enterRuntimeFolder()
{
    const std::vector<fs::path> list = processCandidates();
    const fs::path found = findRuntimeFolder(list);
    std::error_code error;
    // The process moves only when the data lies outside the working folder; with no data anywhere
    // it stays where it started.
    if (!found.empty() && found != list.front())
        fs::current_path(found, error);
    // An installed folder is never written, even by a user who could (root); without data the
    // working folder is someone else's and keeps no logs either.
    const bool ownFolderUsable = !found.empty() && !isInstalled(found) && access(".", W_OK) == 0;
    const WritableFolders folders = chooseWritableFolders(ownFolderUsable, processEnvironment);
    // An empty entry leaves the engine's default place inside the runtime folder.
    if (!folders.logs.empty()) {
        fs::create_directories(folders.logs, error);
        Ulvo::setLogFolder(engineName(folders.logs));
    }
    if (!folders.screenshots.empty()) {
        fs::create_directories(folders.screenshots, error);
        ThreeMatch::ThreeMatchGame::setScreenshotFolder(engineName(folders.screenshots));
    }
    if (!folders.effects.empty())
        Ulvo::compiledEffectFolder = engineName(folders.effects);
}

} // namespace StartFolders
