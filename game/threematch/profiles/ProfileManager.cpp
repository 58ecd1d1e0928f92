#include "threematch/profiles/ProfileManager.h"

#include "foundation/app/AppInfo.h"
#include "foundation/files/File.h"
#include "foundation/files/GOBManager.h"
#include "foundation/helpers/Release.h"
#include "foundation/logging/Logger.h"
#include "foundation/text/StringConversion.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace ThreeMatch {

namespace {

ProfileManager* s_instance = nullptr;

void logLine(int type, const std::wstring& text)
{
    Ulvo::mainLogger().log(100, type, L"ThreeMatch::ProfileManager: ", text, L"\n");
}

// The document as written: its root "PROFILE" opened first and closed last. A file cut
// short loses its closing tag, which the lenient reader would not notice.
bool isWholeDocument(const std::vector<Ulvo::XMLToken>& tokens)
{
    if (tokens.empty() || tokens.front().text != L"PROFILE")
        return false;
    if (tokens.front().kind == Ulvo::XMLToken::EMPTY_TAG)
        return true;
    if (tokens.front().kind != Ulvo::XMLToken::TAG)
        return false;
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (it->kind == Ulvo::XMLToken::TAG || it->kind == Ulvo::XMLToken::EMPTY_TAG)
            return it->text == L"/PROFILE";
    }
    return false;
}

// The opening tags named PROFIL anywhere in the text (an upper bound of the profiles).
std::size_t countProfileTags(const std::wstring& text)
{
    static const std::wstring kTag = L"<PROFIL";
    std::size_t count = 0;
    for (std::size_t at = text.find(kTag); at != std::wstring::npos; at = text.find(kTag, at + kTag.size())) {
        const std::size_t next = at + kTag.size();
        count += next < text.size() && (std::iswspace(text[next]) || text[next] == L'>' || text[next] == L'/');
    }
    return count;
}

// Past this a file holds thousands of full profiles: it is not a save the game wrote.
constexpr uint64_t kMaxFileBytes = 64ull << 20;

// Every name the game writes into the file.
bool isProfileName(const std::wstring& name)
{
    static const wchar_t* const kNames[] = {
        L"PROFILE",       L"PROFIL",    L"KLASSE",      L"ROHSTOFF",     L"ROHSTOFFE",   L"ROHSTOFF_KLASSE",
        L"GEBAEUDE",      L"NAME",      L"UNLOCKED",    L"PUNKTE",       L"STUFE",       L"LEBEN",
        L"ACTUAL_LEVEL",  L"USE_ZORN",  L"SHOWN_HELP",  L"ACTIVE_LEVEL", L"ISNEW",       L"ISVORGESTELLT",
        L"SCHWIERIGKEIT", L"REST_TIME", L"PLAYED_TIME", L"LEVEL_NAME",   L"PROBABILITY", L"ANZ_LADUNGEN"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Does the innermost open node's own closing tag come at or after from, before that of a node it
// lies in? Openings of those names on the way are matched first. budget bounds what all the looks of
// one mending read together, so a file of many damaged tags is still read in linear time: once it is
// spent, the answer is no.
bool ownClosingFollows(const std::vector<Ulvo::XMLToken>& tokens, std::size_t from,
                       const std::vector<std::size_t>& open, std::size_t& budget)
{
    if (budget <= open.size()) {
        budget = 0;
        return false;
    }
    budget -= open.size();
    std::unordered_map<std::wstring_view, std::size_t> opened; // the open nodes' names: opened again ahead
    for (std::size_t at : open)
        opened.emplace(tokens[at].text, 0);
    const std::wstring_view own = tokens[open.back()].text;
    for (std::size_t i = from; i < tokens.size() && budget > 0; ++i, --budget) {
        const Ulvo::XMLToken& token = tokens[i];
        if (token.kind != Ulvo::XMLToken::TAG || token.text.empty())
            continue;
        const std::wstring_view text = token.text;
        const bool closing = text[0] == L'/';
        const auto named = opened.find(closing ? text.substr(1) : text);
        if (named == opened.end())
            continue;
        if (!closing)
            ++named->second;
        else if (named->second > 0)
            --named->second;
        else
            return named->first == own;
    }
    return false;
}

// A closing tag that does not close the innermost open node (a damaged name) would make the
// lenient reader skip it and sink the rest of the file into that node, with the profiles
// after it. Such a pair is mended: the name the game writes wins, else the opening one.
// Both names the game's, and the closing one open nowhere: its opening tag was lost, and maybe
// the open node's own closing tag with it (a value that ran on over both, a block cut out). With
// passOver, and the open node's own closing tag still to come, only the opening tag was lost: the
// closing one is left for the reader to pass over, so what follows stays where it belongs
// (closing the open node there would move the profile's other entries, and the profiles after
// it, out of their places). Otherwise, and always without passOver, it closes the open node.
// Returns how many tags were mended.
int mendTags(std::vector<Ulvo::XMLToken>& tokens, bool passOver)
{
    int mended = 0;
    std::vector<std::size_t> open;
    std::unordered_map<std::wstring, std::size_t> openNames; // how many nodes of each name are open
    std::size_t budget = 4 * tokens.size() + 1024;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Ulvo::XMLToken& token = tokens[i];
        if (token.kind != Ulvo::XMLToken::TAG || token.text.empty())
            continue;
        if (token.text[0] != L'/') {
            open.push_back(i);
            ++openNames[token.text];
            continue;
        }
        if (open.empty()) {
            ++mended; // a stray closing tag, which the reader passes over
            continue;
        }
        std::wstring& opening = tokens[open.back()].text;
        const std::wstring closing = token.text.substr(1);
        if (closing != opening) {
            ++mended;
            const auto named = openNames.find(closing);
            if (passOver && isProfileName(closing) && isProfileName(opening) &&
                (named == openNames.end() || named->second == 0) && ownClosingFollows(tokens, i + 1, open, budget))
                continue;
        }
        --openNames[opening];
        if (closing != opening) {
            if (isProfileName(closing) && !isProfileName(opening))
                opening = closing;
            else
                token.text = L"/" + opening;
        }
        open.pop_back();
    }
    return mended;
}

// The document of the text, its tags mended (see mendTags); false when it is not whole.
bool readMended(const std::wstring& text, bool passOver, Ulvo::XMLNode& read, int& mended)
{
    std::vector<Ulvo::XMLToken> tokens = Ulvo::XMLNode::tokenize(text);
    mended = mendTags(tokens, passOver);
    std::size_t index = 0;
    return isWholeDocument(tokens) && read.load(tokens, index);
}

// The numbers of a profile as written: digits with an optional sign. Anything else is a
// damaged value that the profile reads as 0 or a part of it.
bool isCleanNumber(const std::wstring& text)
{
    std::size_t at = !text.empty() && (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
    if (at >= text.size())
        return false;
    for (; at < text.size(); ++at) {
        if (text[at] < L'0' || text[at] > L'9')
            return false;
    }
    return true;
}

// The numbers of a profile.
const wchar_t* const kNumbers[] = {L"ACTUAL_LEVEL", L"PUNKTE",     L"STUFE",        L"LEBEN",
                                   L"USE_ZORN",     L"SHOWN_HELP", L"SCHWIERIGKEIT"};

// The first thing in a read document that the game did not write; empty when none.
std::wstring findDamage(const Ulvo::XMLNode& root)
{
    for (const Ulvo::XMLNode* node : root.getNodes()) {
        if (!node)
            continue;
        if (node->getName() != L"PROFIL")
            return L"unbekannter Eintrag " + node->getName();
        if (!node->getAttribute(L"NAME"))
            return L"Profil ohne Namen";
        for (const wchar_t* key : kNumbers) {
            const Ulvo::XMLProperty* value = node->getFreeValue(key);
            if (value && !isCleanNumber(value->getValue()))
                return std::wstring(key) + L" \"" + value->getValue() + L"\" ist keine Zahl";
        }
    }
    return std::wstring();
}

// A damaged number as the profile reads it.
std::wstring numberAsRead(const std::wstring& key, const Ulvo::XMLProperty& value)
{
    if (key == L"USE_ZORN")
        return value.getBool() ? L"1" : L"0";
    if (key == L"SHOWN_HELP")
        return std::to_wstring(static_cast<uint32_t>(value.getLong(10)));
    return std::to_wstring(value.getInt());
}

// After a repair, with the file as it was kept aside: what findDamage finds is left out or put
// right, so that the file the game writes next reads back clean and the player is told once.
// An entry beside the profiles is left out; a damaged number becomes the one the profile reads
// from it. (A profile without a name gets the one it is listed under when it is made.)
void clearDamage(Ulvo::XMLNode& root, const std::wstring& path)
{
    std::vector<Ulvo::XMLNode*> strays;
    for (Ulvo::XMLNode* node : root.getNodes()) {
        if (!node)
            continue;
        if (node->getName() != L"PROFIL") {
            strays.push_back(node);
            continue;
        }
        for (const wchar_t* key : kNumbers) {
            Ulvo::XMLProperty* value = node->getFreeValue(key);
            if (!value || isCleanNumber(value->getValue()))
                continue;
            value->setValue(numberAsRead(key, *value));
        }
    }
    for (Ulvo::XMLNode* node : strays) {
        logLine(Ulvo::LOG_TYPE_WARNING, path + L": " + node->getName() + L" außerhalb eines Profils wird ausgelassen");
        root.removeNode(node);
    }
}

// The size on disk; false when it cannot be measured.
bool fileSize(const std::wstring& path, uint64_t& size)
{
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// The whole file when it is a regular file of at most kMaxFileBytes; false otherwise. Nothing
// larger is a profile the game reads, so nothing larger is read whole either.
bool readBounded(const std::wstring& path, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    FILE* file = _wfopen(path.c_str(), L"rb"); // never a pipe or a device
    if (!file)
        return false;
    unsigned char buffer[65536];
    std::size_t got = 0;
    bool whole = true;
    while (whole && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        whole = bytes.size() + got <= kMaxFileBytes;
        if (whole)
            bytes.insert(bytes.end(), buffer, buffer + got);
    }
    whole = whole && !std::ferror(file); // a folder opens, but does not read
    std::fclose(file);
    if (!whole)
        bytes.clear();
    return whole;
}

} // namespace

ProfileManager* ProfileManager::getInstance()
{
    static ProfileManager instance;
    if (!s_instance)
        s_instance = &instance;
    return &instance;
}

ProfileManager* ProfileManager::existingInstance()
{
    return s_instance;
}

ProfileManager::ProfileManager() = default;

ProfileManager::~ProfileManager()
{
    if (s_instance == this)
        s_instance = nullptr;
    if (m_loaded)
        saveProfiles();
    releaseAll();
}

std::wstring ProfileManager::profilePath()
{
    return Ulvo::AppInfo::getInstance()->expandSavePath() + L"\\profile.prf";
}

void ProfileManager::releaseAll()
{
    m_active = nullptr;
    Ulvo::releaseAndClear(m_profiles);
}

bool ProfileManager::keepAside(const std::wstring& path, bool move)
{
    // An older backup is never replaced: the next free name is taken, and a file kept before
    // unchanged is not kept twice. A backup is made new, never through a link (one that leads
    // nowhere reads as a free name): a name that cannot be made is passed over. A backup is
    // compared by its size first and read only when that matches, so one larger than any profile
    // (a sparse file of gigabytes) is never read.
    std::vector<unsigned char> bytes;
    const bool read = readBounded(path, bytes);
    std::wstring backup;
    bool kept = false;
    for (int number = 1; number <= kMaxBackups && !kept && (read || move); ++number) {
        const std::wstring name = path + L".bak" + (number > 1 ? std::to_wstring(number) : std::wstring());
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            uint64_t size = 0;
            const bool plain =
                !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) &&
                fileSize(name, size);
            if (plain && size > kMaxFileBytes)
                logLine(Ulvo::LOG_TYPE_WARNING, name + L" holds " + std::to_wstring(size >> 20) +
                                                    L" MB, more than any profile: not compared, left as it is");
            std::vector<unsigned char> other;
            kept = read && plain && size == bytes.size() && readBounded(name, other) && other == bytes;
        } else if (move) {
            kept = MoveFileExW(path.c_str(), name.c_str(), 0) != 0;
        } else if (FILE* file = _wfopen(name.c_str(), L"wbx")) {
            kept = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            kept = std::fclose(file) == 0 && kept;
            if (!kept)
                DeleteFileW(name.c_str());
        }
        if (kept)
            backup = name;
    }
    if (kept) {
        if (move)
            DeleteFileW(path.c_str());
        tellPlayer(L"Der Spielstand \"" + path + L"\" war beschädigt; er wurde als \"" + backup + L"\" aufbewahrt.");
        return true;
    }
    // Without a copy the only one left is the file itself: it is not written over.
    m_keepFile = true;
    tellPlayer(L"Der Spielstand \"" + path +
               L"\" ist beschädigt und konnte nicht gesichert werden. Er bleibt unverändert; Fortschritt "
               L"aus diesem Spiel wird nicht gespeichert.");
    return false;
}

void ProfileManager::tellPlayer(const std::wstring& text)
{
    logLine(Ulvo::LOG_TYPE_ERROR, text);
    if (!m_notice.empty())
        m_notice += L"\n";
    m_notice += text;
}

void ProfileManager::showNotice()
{
    if (m_notice.empty())
        return;
    // Once, on screen (and on stderr): a lost save must not hide in a log that is off.
    MessageBoxW(nullptr, m_notice.c_str(), L"Spielstand", MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
    m_notice.clear();
}

bool ProfileManager::readText(const std::wstring& text, const std::wstring& path, Ulvo::XMLNode& root,
                              std::wstring& damage)
{
    damage.clear();
    int mended = 0;
    bool whole = readMended(text, true, root, mended);
    // Damaged tags are mended twice: as above, and with every closing tag closing the open node.
    // Whichever reads the document whole, with more profiles, wins: a second damage can undo
    // what the first reading did right.
    if (mended > 0) {
        Ulvo::XMLNode closed;
        int closedMended = 0;
        if (readMended(text, false, closed, closedMended) &&
            (!whole || closed.getNodeCount(L"PROFIL") > root.getNodeCount(L"PROFIL"))) {
            root = closed;
            mended = closedMended;
            whole = true;
        }
    }
    if (!whole)
        return false;
    damage = mended > 0 ? std::to_wstring(mended) + L" beschädigte Tags" : findDamage(root);
    if (!damage.empty()) {
        logLine(Ulvo::LOG_TYPE_ERROR, path + L": " + damage);
        clearDamage(root, path);
    }
    return true;
}

bool ProfileManager::readFile(const std::wstring& path)
{
    const auto emptyRoot = [this] {
        m_root.clear();
        m_root.setName(L"PROFILE");
    };
    emptyRoot();
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false; // a first start
    uint64_t size = 0;
    if (fileSize(path, size) && size > kMaxFileBytes) {
        m_keepFile = true;
        tellPlayer(L"Der Spielstand \"" + path + L"\" ist mit " + std::to_wstring(size >> 20) +
                   L" MB zu groß und wird nicht gelesen. Er bleibt unverändert; Fortschritt aus diesem Spiel wird "
                   L"nicht gespeichert.");
        return false;
    }
    Ulvo::File file(L"profile.prf");
    std::wstring text;
    if (file.loadFile(path, Ulvo::GOBManager::getInstance()->getGOBOrder(L"DEFAULT")))
        text = file.getFILE_DATA();
    // Only a file that was read and does not parse is damaged. One that cannot be opened or read
    // (no permission, too many open files, an I/O error) may be whole: it stays where it is, as it is.
    if (const int error = file.getError(); error != 0) {
        m_keepFile = true;
        tellPlayer(L"Der Spielstand \"" + path + L"\" kann nicht gelesen werden (" +
                   Ulvo::toWString(std::strerror(error)) +
                   L"). Er bleibt unverändert; Fortschritt aus diesem Spiel wird nicht gespeichert.");
        return false;
    }
    if (!file.isOpen())
        return false; // gone since it was looked for: as at a first start
    auto refuseCount = [&](std::size_t count) {
        m_keepFile = true;
        tellPlayer(L"Der Spielstand \"" + path + L"\" enthält " + std::to_wstring(count) + L" Profile, mehr als " +
                   std::to_wstring(kMaxProfiles) +
                   L", und wird nicht gelesen. Er bleibt unverändert; Fortschritt aus diesem Spiel wird nicht "
                   L"gespeichert.");
        return false;
    };
    // Counted in the text itself, before it is cut into tokens and a tree: a file of a hundred
    // thousand profiles is refused in the time it takes to read, and a quit asked meanwhile comes
    // at once. The count can only be too high, and a refused file is kept as it is.
    if (const std::size_t count = countProfileTags(text); count > static_cast<std::size_t>(kMaxProfiles))
        return refuseCount(count);
    std::wstring damage;
    const bool whole = readText(text, path, m_root, damage);
    std::wstring().swap(text);
    if (whole) {
        if (const std::size_t count = m_root.getNodeCount(L"PROFIL"); count > static_cast<std::size_t>(kMaxProfiles)) {
            emptyRoot();
            return refuseCount(count);
        }
        // The file as it was stays beside the one the game writes from what it could read.
        if (!damage.empty())
            keepAside(path, false);
        return true;
    }
    // The player's progress is in there: keep it aside rather than overwrite it at the next save.
    emptyRoot();
    keepAside(path, true);
    return false;
}

void ProfileManager::loadProfiles()
{
    if (Profil* old = m_active) {
        old->writeToNode(m_globals);
        m_active = nullptr;
        activeProfileChanged.emit(old, nullptr);
    }
    releaseAll();
    profilesChanged.emit();

    m_keepFile = false;
    if (readFile(profilePath())) {
        for (Ulvo::XMLNode* node : m_root.getNodes()) {
            if (!node || node->getName() != L"PROFIL")
                continue;
            auto* profil = new Profil(node);
            profil->readFromNode(node);
            // A damaged file's profile without a name is written under the one it is listed by.
            if (!node->getAttribute(L"NAME"))
                node->addAttribute(new Ulvo::XMLAttribute(L"NAME", profil->getName()));
            m_profiles.push_back(profil);
        }
        profilesChanged.emit();
        if (const Ulvo::XMLAttribute* active = m_root.getAttribute(L"ACTIVE_PROFIL"))
            selectProfile(findProfile(active->getValue()));
    }
    m_loaded = true;
    showNotice();
}

bool ProfileManager::saveProfiles()
{
    if (!m_loaded) {
        // An unread file would be overwritten with nothing.
        logLine(Ulvo::LOG_TYPE_ERROR, L"saveProfiles vor loadProfiles, nicht gespeichert");
        return false;
    }
    if (m_keepFile) {
        logLine(Ulvo::LOG_TYPE_ERROR, profilePath() + L" bleibt unverändert, nicht gespeichert");
        return false;
    }
    if (m_active)
        m_active->writeToNode(m_globals);
    Ulvo::XMLAttribute* attribute = m_root.getAttribute(L"ACTIVE_PROFIL");
    if (m_active) {
        if (!attribute) {
            attribute = new Ulvo::XMLAttribute(L"ACTIVE_PROFIL");
            m_root.addAttribute(attribute);
        }
        attribute->setValue(m_active->getName());
    } else if (attribute) {
        m_root.removeAttribute(attribute);
    }
    const std::wstring path = profilePath();
    if (Ulvo::XMLNode::save(&m_root, path, true))
        return true;
    if (!m_toldSaveFailure) {
        m_toldSaveFailure = true;
        tellPlayer(L"Der Spielstand \"" + path + L"\" konnte nicht gespeichert werden; die alte Datei bleibt.");
        showNotice();
    } else {
        logLine(Ulvo::LOG_TYPE_ERROR, path + L" nicht gespeichert, die alte Datei bleibt");
    }
    return false;
}

void ProfileManager::saveAtExit()
{
    if (m_loaded)
        saveProfiles();
    m_loaded = false;
    m_globals = nullptr;
}

void ProfileManager::selectProfile(Profil* profil)
{
    Profil* old = m_active;
    m_active = profil;
    if (old)
        old->writeToNode(m_globals);
    if (profil)
        profil->applyToClasses(m_globals);
    activeProfileChanged.emit(old, profil);
}

std::wstring ProfileManager::refuseName(const std::wstring& name, const Profil* except) const
{
    if (name.empty())
        return L"leerer Name";
    // It is written as an attribute and as a free value.
    if (!Ulvo::XMLNode::isWritableAttributeValue(name) || !Ulvo::XMLNode::isWritablePropertyValue(name))
        return L"\"" + name + L"\" kann nicht gespeichert werden";
    for (const Profil* listed : m_profiles) {
        if (listed != except && listed->getName() == name)
            return L"\"" + name + L"\" gibt es schon";
    }
    return std::wstring();
}

bool ProfileManager::createProfile(Profil* profil)
{
    if (!profil || std::find(m_profiles.begin(), m_profiles.end(), profil) != m_profiles.end())
        return false;
    std::wstring refusal = refuseName(profil->getName(), profil);
    if (refusal.empty() && getProfileCount() >= kMaxProfiles)
        refusal = L"schon " + std::to_wstring(kMaxProfiles) + L" Profile";
    if (!refusal.empty()) {
        logLine(Ulvo::LOG_TYPE_WARNING, L"Profil abgelehnt: " + refusal);
        return false;
    }
    auto* node = new Ulvo::XMLNode(L"PROFIL");
    m_root.addNode(node);
    profil->setNode(node);
    // Named at once: a profile that is saved before it was ever active keeps its name.
    profil->save(node);
    m_profiles.push_back(profil);
    profilesChanged.emit();
    if (!m_active) {
        m_active = profil;
        profil->applyToClasses(m_globals);
        activeProfileChanged.emit(nullptr, profil);
    }
    return true;
}

bool ProfileManager::deleteProfile(Profil* profil)
{
    if (!profil || std::find(m_profiles.begin(), m_profiles.end(), profil) == m_profiles.end())
        return false;
    std::erase(m_profiles, profil);
    if (m_active == profil) {
        m_active = nullptr;
        profil->writeToNode(m_globals);
        activeProfileChanged.emit(profil, nullptr);
    }
    if (Ulvo::XMLNode* node = profil->getNode()) {
        profil->setNode(nullptr);
        m_root.removeNode(node);
    }
    profilesChanged.emit();
    profil->Release();
    return true;
}

bool ProfileManager::renameProfile(Profil* profil, const std::wstring& name)
{
    if (!profil || std::find(m_profiles.begin(), m_profiles.end(), profil) == m_profiles.end())
        return false;
    const std::wstring refusal = refuseName(name, profil);
    if (!refusal.empty()) {
        logLine(Ulvo::LOG_TYPE_WARNING, L"Umbenennen abgelehnt: " + refusal);
        return false;
    }
    profil->rename(name);
    // Only the active profile rewrites its node on a save; the others keep theirs as read.
    if (Ulvo::XMLNode* node = profil->getNode()) {
        if (Ulvo::XMLAttribute* attribute = node->getAttribute(L"NAME"))
            attribute->setValue(name);
        else
            node->addAttribute(new Ulvo::XMLAttribute(L"NAME", name));
        if (Ulvo::XMLNode* child = node->getNode(L"NAME"))
            node->removeNode(child);
    }
    profilesChanged.emit();
    return true;
}

Profil* ProfileManager::getProfile(int index) const
{
    return index >= 0 && index < getProfileCount() ? m_profiles[static_cast<std::size_t>(index)] : nullptr;
}

Profil* ProfileManager::findProfile(const std::wstring& name) const
{
    for (Profil* profil : m_profiles) {
        if (profil->getName() == name)
            return profil;
    }
    return nullptr;
}

} // namespace ThreeMatch
