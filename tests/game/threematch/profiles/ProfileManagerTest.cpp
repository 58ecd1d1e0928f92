// Player profiles and "profile.prf": managing profiles, the file's round trip, a bad file kept
// aside, an interrupted save, the hidden modes, and the last save before the globals go.
#include "GameTestSupport.h"

#include "foundation/text/Utf16.h"
#include "support/LogCapture.h"
#include "threematch/globals/MyGlobals.h"
#include "threematch/profiles/ProfileManager.h"
#include "threematch/profiles/ProfileWorld.h"
#include "threematch/levels/LevelDatei.h"
#include "threematch/stones/RohstoffManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace ThreeMatch;
using TestSupport::readBytes;

namespace {

const wchar_t* const kStones = LR"(<ROHSTOFFE>
  <ROHSTOFFKLASSE NAME="HOLZ" UNLOCKED="1" TULVR="1">
    <ROHSTOFF NAME="EICHE" UNLOCKED="1"/>
    <ROHSTOFF NAME="BIRKE" LADUNGEN="4" TULVR="1"/>
  </ROHSTOFFKLASSE>
  <ROHSTOFFKLASSE NAME="ERZ" MOXEN="1"/>
</ROHSTOFFE>)";

// The town and the board as the profiles see them.
struct FakeWorld : ProfileWorld {
    std::vector<std::wstring> built;
    bool storyLevel = false;
    int restored = 0;
    void unbuildAll() override { built.clear(); }
    void build(const std::wstring& name) override { built.push_back(name); }
    bool hasStoryLevel() const override { return storyLevel; }
    void saveLevel(Ulvo::XMLNode& node) override { node.addAttribute(new Ulvo::XMLAttribute(L"LEVEL", 7)); }
    bool restoreLevel(const Ulvo::XMLNode&) override { return ++restored > 0 && levelsReadable; }
    bool levelsReadable = true;
};

// The file's bytes with the first occurrence of one text replaced by another.
std::vector<uint8_t> replaced(std::vector<uint8_t> bytes, const std::wstring& from, const std::wstring& to)
{
    const std::vector<uint8_t> a = TestSupport::utf16le(from, false), b = TestSupport::utf16le(to, false);
    const auto at = std::search(bytes.begin(), bytes.end(), a.begin(), a.end());
    EXPECT_NE(at, bytes.end()) << "no text to replace";
    if (at != bytes.end()) {
        const auto offset = at - bytes.begin();
        bytes.erase(at, at + static_cast<std::ptrdiff_t>(a.size()));
        bytes.insert(bytes.begin() + offset, b.begin(), b.end());
    }
    return bytes;
}

struct Switches : sigslot::has_slots<> {
    std::vector<std::pair<Profil*, Profil*>> active;
    int lists = 0;
    void onActive(Profil* from, Profil* to) { active.emplace_back(from, to); }
    void onList() { ++lists; }
};

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_globals.getRohstoffManager().load(GameTesting::parse(kStones));
        m_globals.setProfileWorld(&m_world);
        m_manager = makeManager();
    }
    void TearDown() override
    {
        m_manager.reset();
        m_globals.setProfileWorld(nullptr);
    }

    std::unique_ptr<ProfileManager> makeManager()
    {
        auto manager = std::make_unique<ProfileManager>();
        manager->setGlobals(&m_globals);
        manager->activeProfileChanged.connect(&m_switches, &Switches::onActive);
        manager->profilesChanged.connect(&m_switches, &Switches::onList);
        return manager;
    }
    Rohstoffklasse& holz() { return *m_globals.getRohstoffManager().findKlasse(L"HOLZ"); }
    // Anna with stock, a stone opened, a building and a level running, and Bert; saved.
    std::vector<uint8_t> saveTwoProfiles()
    {
        m_manager->loadProfiles();
        auto* anna = new Profil(L"Anna");
        m_manager->createProfile(anna);
        m_manager->createProfile(new Profil(L"Bert"));
        anna->addGebaeude(L"MUEHLE");
        for (int i = 0; i < 100; ++i)
            anna->addPoint();
        holz().getRohstoff(1)->unlock();
        holz().addLevelPunkte(42);
        holz().commitLevelPunkte();
        m_world.storyLevel = true;
        EXPECT_TRUE(m_manager->saveProfiles());
        m_manager.reset();
        m_world.storyLevel = false;
        return readBytes(m_folder.profile());
    }

    // Two starts of the game on the file: check looks at each one's profiles. What each logged.
    template <class Check> std::array<std::string, 2> startTwice(const std::vector<uint8_t>& file, Check check)
    {
        m_folder.clean();
        TestSupport::writeBytes(m_folder.profile(), file);
        std::array<std::string, 2> told;
        for (std::string& log : told) {
            LogCapture capture;
            m_manager = makeManager();
            m_manager->loadProfiles();
            check();
            m_manager.reset();
            log = capture.text();
        }
        return told;
    }

    GameTesting::SaveFolder m_folder;
    MyGlobals m_globals;
    FakeWorld m_world;
    Switches m_switches;
    std::unique_ptr<ProfileManager> m_manager;
};

} // namespace

TEST_F(ProfileTest, CreateSelectRenameAndDeleteProfiles)
{
    m_manager->loadProfiles();
    EXPECT_EQ(m_manager->getProfileCount(), 0) << "a fresh install";
    auto* anna = new Profil(L"Anna");
    ASSERT_TRUE(m_manager->createProfile(anna));
    EXPECT_EQ(m_manager->getActiveProfile(), anna) << "the first profile becomes active";
    EXPECT_EQ(anna->getLeben(), 6);
    ASSERT_FALSE(m_switches.active.empty());
    EXPECT_EQ(m_switches.active.back(), std::make_pair(static_cast<Profil*>(nullptr), anna));

    // A second "Anna" would make ACTIVE_PROFIL ambiguous.
    Profil twin(L"Anna");
    EXPECT_FALSE(m_manager->createProfile(&twin));
    auto* bert = new Profil(L"Bert");
    ASSERT_TRUE(m_manager->createProfile(bert));
    EXPECT_EQ(m_manager->getActiveProfile(), anna);
    EXPECT_FALSE(m_manager->renameProfile(bert, L"Anna"));
    EXPECT_FALSE(m_manager->renameProfile(bert, L"Be\"rt")) << "a name the file cannot hold";
    EXPECT_TRUE(m_manager->renameProfile(bert, L"Carl"));
    EXPECT_EQ(m_manager->findProfile(L"Carl"), bert);
    EXPECT_EQ(m_manager->findProfile(L"Bert"), nullptr);

    m_manager->selectProfile(bert);
    EXPECT_EQ(m_switches.active.back(), std::make_pair(anna, bert));
    ASSERT_TRUE(m_manager->deleteProfile(bert));
    EXPECT_EQ(m_manager->getActiveProfile(), nullptr) << "no other profile is made active";
    EXPECT_EQ(m_switches.active.back(), std::make_pair(bert, static_cast<Profil*>(nullptr)));
    EXPECT_EQ(m_manager->getProfileCount(), 1);
    EXPECT_FALSE(m_manager->deleteProfile(bert)) << "not listed any more";

    ASSERT_TRUE(m_manager->saveProfiles());
    Ulvo::XMLNode saved;
    ASSERT_TRUE(Ulvo::XMLNode::load(&saved, ProfileManager::profilePath(), 0));
    EXPECT_EQ(saved.getAttribute(L"ACTIVE_PROFIL"), nullptr) << "no active profile";
    EXPECT_EQ(saved.getNodeCount(L"PROFIL"), 1u);
}

TEST_F(ProfileTest, FileIsWrittenReadAndWrittenAgainByteIdentical)
{
    m_manager->loadProfiles();
    auto* anna = new Profil(L"Anna");
    m_manager->createProfile(anna);
    auto* bert = new Profil(L"Bert");
    m_manager->createProfile(bert);
    // Anna's game: easy, two lives left, a building, stock and a stone opened, a level running.
    anna->setSchwierigkeit(0);
    EXPECT_EQ(anna->getLeben(), 9) << "a change of difficulty sets the lives";
    anna->setLeben(2);
    anna->addGebaeude(L"MUEHLE");
    anna->setShownHelp(0x40000u);
    holz().getRohstoff(1)->unlock();
    holz().addLevelPunkte(42);
    holz().commitLevelPunkte();
    m_world.storyLevel = true;
    ASSERT_TRUE(m_manager->saveProfiles());
    const std::vector<uint8_t> first = readBytes(m_folder.profile());
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], 0xFF);
    EXPECT_EQ(first[1], 0xFE) << "UTF-16LE with a byte-order mark";
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("profile.prf.tmp")));

    // The next start: the stored lives survive applying the profile.
    m_manager = makeManager();
    holz().resetToFile();
    m_world.built.clear();
    m_manager->loadProfiles();
    ASSERT_EQ(m_manager->getProfileCount(), 2);
    Profil* active = m_manager->getActiveProfile();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->getName(), L"Anna");
    EXPECT_EQ(active->getLeben(), 2);
    EXPECT_EQ(m_globals.getSchwierigkeit(), 0);
    EXPECT_EQ(active->getShownHelp(), 0x40000u);
    EXPECT_EQ(holz().getPunkte(), 42);
    EXPECT_TRUE(holz().getRohstoff(1)->isUnlocked());
    EXPECT_EQ(m_world.built, std::vector<std::wstring>{L"MUEHLE"});
    EXPECT_TRUE(active->restoreLevel(&m_globals));
    EXPECT_EQ(m_world.restored, 1);
    EXPECT_EQ(m_manager->getProfile(1)->getName(), L"Bert") << "named although never active";
    EXPECT_FALSE(m_manager->getProfile(1)->restoreLevel(&m_globals)) << "Bert had no level running";

    ASSERT_TRUE(m_manager->saveProfiles());
    EXPECT_EQ(readBytes(m_folder.profile()), first);
}

TEST_F(ProfileTest, UnreadableFileIsKeptAsBackupAndTheGameStartsWithoutProfiles)
{
    m_manager->loadProfiles();
    m_manager->createProfile(new Profil(L"Anna"));
    ASSERT_TRUE(m_manager->saveProfiles());
    std::vector<uint8_t> whole = readBytes(m_folder.profile());
    int number = 0;
    for (std::size_t keep : {whole.size() / 2, whole.size() - 4, std::size_t(0), std::size_t(3)}) {
        // Each damaged file gets a backup of its own: an older one is never replaced.
        const std::string backup = "profile.prf.bak" + (++number > 1 ? std::to_string(number) : std::string());
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
        m_manager.reset(); // its last save comes before the damage
        TestSupport::writeBytes(m_folder.profile(), cut);
        std::string log;
        {
            LogCapture capture;
            m_manager = makeManager();
            m_manager->loadProfiles();
            log = capture.text();
        }
        EXPECT_EQ(m_manager->getProfileCount(), 0) << keep << " bytes";
        EXPECT_EQ(m_manager->getActiveProfile(), nullptr);
        EXPECT_EQ(readBytes(m_folder.file(backup)), cut) << keep << " bytes kept aside";
        EXPECT_NE(log.find(backup), std::string::npos) << log;
    }
    // Saving now writes a fresh file and leaves the backup alone.
    ASSERT_TRUE(m_manager->saveProfiles());
    EXPECT_TRUE(std::filesystem::exists(m_folder.file("profile.prf.bak")));
}

TEST_F(ProfileTest, SaveThatFailsBeforeTheRenameLeavesThePreviousFile)
{
    m_manager->loadProfiles();
    m_manager->createProfile(new Profil(L"Anna"));
    ASSERT_TRUE(m_manager->saveProfiles());
    const std::vector<uint8_t> before = readBytes(m_folder.profile());
    // The temporary file cannot be written: a folder stands in its place.
    std::filesystem::create_directory(m_folder.file("profile.prf.tmp"));
    m_manager->createProfile(new Profil(L"Bert"));
    EXPECT_FALSE(m_manager->saveProfiles());
    EXPECT_EQ(readBytes(m_folder.profile()), before);
    // Nothing is saved before the file has been read.
    ProfileManager unread;
    EXPECT_FALSE(unread.saveProfiles());
    EXPECT_EQ(readBytes(m_folder.profile()), before);
}

TEST_F(ProfileTest, HiddenModesFollowTheProfileName)
{
    m_manager->loadProfiles();
    auto* code = new Profil(RohstoffManager::kUnlockCode);
    m_manager->createProfile(code);
    Rohstoff* birke = holz().getRohstoff(1);
    EXPECT_TRUE(birke->isUnlocked());
    EXPECT_EQ(birke->getCharges(), 4);
    EXPECT_TRUE(birke->isRefillActive());
    auto* plain = new Profil(L"TULVRX");
    m_manager->createProfile(plain);
    m_manager->selectProfile(plain);
    EXPECT_FALSE(birke->isRefillActive()) << "a longer name is no code";
    EXPECT_FALSE(birke->isUnlocked());

    auto* unlimited = new Profil(RohstoffManager::kUnlimitedCode);
    m_manager->createProfile(unlimited);
    m_manager->selectProfile(unlimited);
    EXPECT_EQ(m_globals.getRohstoffManager().findKlasse(L"ERZ")->getPunkte(), Rohstoffklasse::kUnlimitedPunkte);
}

TEST_F(ProfileTest, ExtraLifeAfterEnoughPointsAndDifficultyClampedWhereRead)
{
    Profil profil(L"P");
    for (int i = 0; i < 3825; ++i)
        profil.addPoint();
    EXPECT_EQ(profil.getLeben(), 6);
    profil.addPoint();
    EXPECT_EQ(profil.getLeben(), 7) << "the 3826th point at stage 0";
    EXPECT_EQ(profil.getPunkte(), 0);
    EXPECT_EQ(profil.getStufe(), 1);

    Ulvo::XMLNode node =
        GameTesting::parse(L"<PROFIL NAME=\"P\"><SCHWIERIGKEIT>\"|7|\"</SCHWIERIGKEIT><LEBEN>\"|2|\"</LEBEN></PROFIL>");
    {
        LogCapture log;
        profil.readFromNode(&node);
        EXPECT_NE(log.text().find("profile.prf: SCHWIERIGKEIT 7 out of range, 2 taken"), std::string::npos);
    }
    EXPECT_EQ(profil.getSchwierigkeit(), 2);
    EXPECT_EQ(profil.getLeben(), 2);
    profil.setNode(nullptr);
    profil.setSchwierigkeit(-4);
    EXPECT_EQ(profil.getSchwierigkeit(), 0);
    EXPECT_EQ(profil.getLeben(), 2) << "a played profile's lives are not refilled";
}

// Only a profile not yet played takes the lives of a difficulty; a played one is never
// refilled by a change and loses only what the new difficulty does not allow.
TEST_F(ProfileTest, AChangeOfDifficultyNeverRefillsLives)
{
    Profil fresh(L"F");
    fresh.setSchwierigkeit(0);
    EXPECT_EQ(fresh.getLeben(), 9);
    fresh.setSchwierigkeit(2);
    EXPECT_EQ(fresh.getLeben(), 3);

    Profil played(L"P");
    played.setSchwierigkeit(0);
    played.addPoint();
    played.setSchwierigkeit(2);
    EXPECT_EQ(played.getLeben(), 3) << "no more than hard allows";
    played.loseLife();
    played.setSchwierigkeit(0);
    EXPECT_EQ(played.getLeben(), 2) << "back to easy refills nothing";
    played.setSchwierigkeit(1);
    played.setSchwierigkeit(0);
    EXPECT_EQ(played.getLeben(), 2);

    // Easy and back to medium in the middle of the first level takes no life.
    Profil running(L"R");
    running.setSchwierigkeit(1);
    running.addPoint();
    running.setSchwierigkeit(0);
    running.setSchwierigkeit(1);
    EXPECT_EQ(running.getLeben(), 6);
    EXPECT_EQ(running.livesAfter(2), 3);
    EXPECT_EQ(running.getLeben(), 6) << "asking what a change would do changes nothing";

    // After a game over (level 0, no points, one life) a change gives no fresh start either.
    Profil over(L"O");
    over.reset();
    over.setLeben(1);
    over.setSchwierigkeit(0);
    EXPECT_EQ(over.getLeben(), 1);
}

TEST(ProfileExit, GlobalsGiveTheProfilesTheirLastSaveBeforeTheirStonesGo)
{
    GameTesting::SaveFolder folder;
    ProfileManager* profiles = ProfileManager::getInstance();
    {
        MyGlobals globals;
        globals.getRohstoffManager().load(GameTesting::parse(kStones));
        profiles->loadProfiles();
        profiles->createProfile(new Profil(L"Anna"));
        globals.getRohstoffManager().findKlasse(L"HOLZ")->addLevelPunkte(5);
        globals.getRohstoffManager().findKlasse(L"HOLZ")->commitLevelPunkte();
    }
    EXPECT_EQ(profiles->getGlobals(), nullptr);
    EXPECT_FALSE(profiles->isLoaded()) << "nothing more is saved from stone classes that are gone";
    Ulvo::XMLNode saved;
    ASSERT_TRUE(Ulvo::XMLNode::load(&saved, ProfileManager::profilePath(), 0));
    const Ulvo::XMLNode* klasse = saved.getNode(L"PROFIL") ? saved.getNode(L"PROFIL")->getNode(L"KLASSE") : nullptr;
    ASSERT_NE(klasse, nullptr);
    ASSERT_NE(klasse->getFreeValue(L"PUNKTE"), nullptr);
    EXPECT_EQ(klasse->getFreeValue(L"PUNKTE")->getInt(), 5);
}

TEST_F(ProfileTest, RecordsTodaysDataCannotPlaceAreWrittenBackUnchanged)
{
    const std::vector<uint8_t> first = saveTwoProfiles();
    // An empty stone file and a level the level file cannot give: nothing can be applied.
    {
        MyGlobals bare;
        FakeWorld noLevels;
        noLevels.levelsReadable = false;
        bare.setProfileWorld(&noLevels);
        ProfileManager manager;
        manager.setGlobals(&bare);
        manager.loadProfiles();
        ASSERT_NE(manager.getActiveProfile(), nullptr);
        EXPECT_FALSE(manager.getActiveProfile()->restoreLevel(&bare));
        ASSERT_TRUE(manager.saveProfiles());
        EXPECT_EQ(readBytes(m_folder.profile()), first) << "every record, building and the level as read";
        manager.saveAtExit();
    }
    // With the data back, the stock and the level are there again.
    m_manager = makeManager();
    holz().resetToFile();
    m_manager->loadProfiles();
    EXPECT_EQ(holz().getPunkte(), 42);
    EXPECT_TRUE(holz().getRohstoff(1)->isUnlocked());
    Profil* anna = m_manager->getActiveProfile();
    ASSERT_NE(anna, nullptr);
    EXPECT_TRUE(anna->restoreLevel(&m_globals));

    // A kept level goes once the player has played a level to its end.
    m_world.levelsReadable = false;
    EXPECT_FALSE(anna->restoreLevel(&m_globals));
    anna->nextLevel();
    ASSERT_TRUE(m_manager->saveProfiles());
    Ulvo::XMLNode saved;
    ASSERT_TRUE(Ulvo::XMLNode::load(&saved, ProfileManager::profilePath(), 0));
    ASSERT_NE(saved.getNode(L"PROFIL"), nullptr);
    EXPECT_EQ(saved.getNode(L"PROFIL")->getNode(L"ACTIVE_LEVEL"), nullptr);
}

TEST_F(ProfileTest, DamageThatStillParsesIsMendedOrKeptAsideAndNoOlderBackupIsReplaced)
{
    const std::vector<uint8_t> first = saveTwoProfiles();
    struct Case {
        std::wstring from, to;
    };
    // A damaged tag name (either of the pair), a damaged number.
    const Case cases[] = {{L"<GEBAEUDE>", L"<GEBXAEUDE>"}, {L"</GEBAEUDE>", L"</GEBAEUDF>"}, {L"|100|", L"|1\u4e000|"}};
    int number = 0;
    for (const Case& damage : cases) {
        const std::vector<uint8_t> damaged = replaced(first, damage.from, damage.to);
        TestSupport::writeBytes(m_folder.profile(), damaged);
        const std::string backup = "profile.prf.bak" + (++number > 1 ? std::to_string(number) : std::string());
        m_manager = makeManager();
        m_manager->loadProfiles();
        EXPECT_EQ(readBytes(m_folder.file(backup)), damaged) << "kept before the first save";
        ASSERT_EQ(m_manager->getProfileCount(), 2);
        EXPECT_EQ(m_manager->getProfile(1)->getName(), L"Bert");
        if (number < 3) {
            EXPECT_EQ(m_world.built, std::vector<std::wstring>{L"MUEHLE"});
            EXPECT_TRUE(m_manager->getActiveProfile()->restoreLevel(&m_globals));
            m_world.storyLevel = true;
            ASSERT_TRUE(m_manager->saveProfiles());
            EXPECT_EQ(readBytes(m_folder.profile()), first) << "mended record by record";
            m_world.storyLevel = false;
        }
        m_manager.reset();
    }
    EXPECT_EQ(readBytes(m_folder.file("profile.prf.bak")), replaced(first, L"<GEBAEUDE>", L"<GEBXAEUDE>"))
        << "the oldest backup is still there";
}

// A link at a backup's name, even one that leads nowhere, is passed over: the backup is made
// new at the next name and nothing is written where the link leads.
TEST_F(ProfileTest, ABackupIsNeverWrittenThroughALink)
{
    const std::vector<uint8_t> damaged = replaced(saveTwoProfiles(), L"<GEBAEUDE>", L"<GEBXAEUDE>");
    TestSupport::writeBytes(m_folder.profile(), damaged);
    TestSupport::TempDir elsewhere;
    std::filesystem::create_symlink(elsewhere / "taken.prf", m_folder.file("profile.prf.bak"));
    std::string log;
    {
        LogCapture capture;
        m_manager = makeManager();
        m_manager->loadProfiles();
        log = capture.text();
    }
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "taken.prf"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder.file("profile.prf.bak")));
    EXPECT_EQ(readBytes(m_folder.file("profile.prf.bak2")), damaged);
    EXPECT_EQ(log.find("profile.prf.bak\""), std::string::npos) << log;
    EXPECT_NE(log.find("profile.prf.bak2\""), std::string::npos) << log;
}

// A backup is compared by its size before it is read: one of gigabytes (sparse, so it costs no
// disk) is never read whole. The load runs in a child whose memory may grow by no more than half
// a gigabyte, so reading it there ends the child instead of filling the machine's memory.
TEST_F(ProfileTest, ABackupOfGigabytesIsNeitherReadNorReplaced)
{
    const std::vector<uint8_t> damaged = replaced(saveTwoProfiles(), L"\"|6|\"", L"\"|2x|\"");
    TestSupport::writeBytes(m_folder.profile(), damaged);
    const std::uintmax_t huge = std::uintmax_t{6} << 30;
    TestSupport::writeBytes(m_folder.file("profile.prf.bak"), {});
    std::filesystem::resize_file(m_folder.file("profile.prf.bak"), huge);
    const auto boundedLoad = [this] {
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t most = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{512} << 20);
        const rlimit bound{most, most};
        if (pages == 0 || setrlimit(RLIMIT_AS, &bound) != 0)
            std::_Exit(2);
        std::unique_ptr<ProfileManager> manager = makeManager();
        manager->loadProfiles();
        Ulvo::flushAllLogFiles();
        std::_Exit(0);
    };
    LogCapture capture;
    EXPECT_EXIT(boundedLoad(), ::testing::ExitedWithCode(0), "") << "the load ran out of memory";
    EXPECT_EQ(std::filesystem::file_size(m_folder.file("profile.prf.bak")), huge);
    EXPECT_EQ(readBytes(m_folder.file("profile.prf.bak2")), damaged) << "kept at the next name";
    EXPECT_NE(capture.text().find("profile.prf.bak holds 6144 MB"), std::string::npos) << capture.text();
}

TEST_F(ProfileTest, AFileThatCannotBeKeptAsideIsNeverWrittenOver)
{
    m_manager->loadProfiles();
    m_manager->createProfile(new Profil(L"Anna"));
    ASSERT_TRUE(m_manager->saveProfiles());
    m_manager.reset();
    std::vector<uint8_t> cut = readBytes(m_folder.profile());
    cut.resize(cut.size() / 2);
    TestSupport::writeBytes(m_folder.profile(), cut);
    // Every backup name is taken by a folder.
    std::filesystem::create_directory(m_folder.file("profile.prf.bak"));
    for (int number = 2; number <= 9; ++number)
        std::filesystem::create_directory(m_folder.file("profile.prf.bak" + std::to_string(number)));
    std::string log;
    {
        LogCapture capture;
        m_manager = makeManager();
        m_manager->loadProfiles();
        m_manager->createProfile(new Profil(L"Bert"));
        EXPECT_FALSE(m_manager->saveProfiles());
        m_manager.reset();
        log = capture.text();
    }
    EXPECT_EQ(readBytes(m_folder.profile()), cut);
    EXPECT_NE(log.find("nicht gesichert werden"), std::string::npos) << log;

    // Nor is a file too large to be a save.
    std::filesystem::resize_file(m_folder.profile(), (64u << 20) + 1);
    m_manager = makeManager();
    m_manager->loadProfiles();
    EXPECT_EQ(m_manager->getProfileCount(), 0);
    EXPECT_FALSE(m_manager->saveProfiles());
    EXPECT_EQ(std::filesystem::file_size(m_folder.profile()), (64u << 20) + 1);

    // Or one with more profiles than the list can offer.
    std::wstring many = L"<PROFILE>";
    for (int i = 0; i <= ProfileManager::kMaxProfiles; ++i)
        many += L"<PROFIL NAME=\"P" + std::to_wstring(i) + L"\"/>";
    const std::vector<uint8_t> manyBytes = TestSupport::utf16le(many + L"</PROFILE>", true);
    TestSupport::writeBytes(m_folder.profile(), manyBytes);
    m_manager = makeManager();
    m_manager->loadProfiles();
    EXPECT_EQ(m_manager->getProfileCount(), 0);
    EXPECT_FALSE(m_manager->saveProfiles());
    EXPECT_EQ(readBytes(m_folder.profile()), manyBytes);
}

TEST_F(ProfileTest, LevelNumbersAreBoundedWhereRead)
{
    Ulvo::XMLNode node =
        GameTesting::parse(L"<PROFIL NAME=\"P\"><ACTUAL_LEVEL>\"|2147483647|\"</ACTUAL_LEVEL></PROFIL>");
    Profil profil(L"P");
    profil.readFromNode(&node);
    EXPECT_EQ(profil.getActualLevel(), LevelDatei::kMaxLevelNumber);
    profil.nextLevel();
    EXPECT_EQ(profil.getActualLevel(), LevelDatei::kMaxLevelNumber);
    node = GameTesting::parse(L"<PROFIL NAME=\"P\"><ACTUAL_LEVEL>\"|-3|\"</ACTUAL_LEVEL></PROFIL>");
    profil.readFromNode(&node);
    EXPECT_EQ(profil.getActualLevel(), 0);
    profil.setNode(nullptr);
}

// What the game writes after a repair reads back clean: the player is told once and one backup
// is made, however often the game starts after it. A lost opening tag leaves the rest of the
// profile and the profiles after it in place; records that land beside the profiles are left
// out; a damaged number of a profile not played is written as it reads.
TEST_F(ProfileTest, AFileWrittenAfterARepairReadsBackClean)
{
    saveTwoProfiles();
    m_manager = makeManager();
    m_manager->loadProfiles();
    m_manager->selectProfile(m_manager->findProfile(L"Bert"));
    m_manager.reset();
    const std::vector<uint8_t> saved = readBytes(m_folder.profile());
    struct Case {
        const char* what;
        std::wstring from, to;
    };
    const Case cases[] = {
        {"a lost opening tag", L"<ACTUAL_LEVEL>", L"\u8000ACTUAL_LEVEL>"},
        {"a profile's records beside the profiles", L"<PROFIL NAME=\"Anna\">", L"\u8000PROFIL NAME=\"Anna\">"},
        {"a profile without a name", L"<PROFIL NAME=\"Anna\">", L"<PROFIL NAMF=\"Anna\">"},
        {"a damaged number", L"\"|100|\"", L"\"|1\u4e000|\""}};
    const auto backups = [this] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.file("")))
            count += entry.path().filename().string().rfind("profile.prf.bak", 0) == 0;
        return count;
    };
    for (const Case& damage : cases) {
        const auto told = startTwice(replaced(saved, damage.from, damage.to), [&] {
            EXPECT_NE(m_manager->findProfile(L"Bert"), nullptr) << damage.what;
            if (damage.from == L"<ACTUAL_LEVEL>") {
                ASSERT_NE(m_manager->findProfile(L"Anna"), nullptr);
                EXPECT_EQ(m_manager->findProfile(L"Anna")->getPunkte(), 100) << "her other records stay hers";
            }
        });
        EXPECT_NE(told[0].find("war beschädigt"), std::string::npos) << damage.what << told[0];
        EXPECT_EQ(told[1].find("beschädigt"), std::string::npos) << damage.what << told[1];
        EXPECT_EQ(backups(), 1) << damage.what;
    }
}

namespace {

std::filesystem::path profileCorpus()
{
    return TestSupport::sourceDir() / "tests" / "fuzz" / "corpus" / "profile";
}

// How often text stands in log.
std::size_t occurrences(const std::string& log, const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

} // namespace

// A damaged tag costs at most its node, whether only its opening tag was lost or the open node's
// own closing tag with it (a value run on over its closing tag and the next opening one, a block
// cut out): both players are read, Anna's records where they were (one the damage took reads as
// for a new profile), and the player is told once.
TEST_F(ProfileTest, ADamagedTagCostsAtMostItsNode)
{
    const std::vector<uint8_t> whole = readBytes(profileCorpus() / "profile.prf");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int level, points, lives;
    };
    const Case cases[] = {
        {"one bit in a value", readBytes(profileCorpus() / "one-bit-in-a-value.prf"), 4, 120, 2},
        {"a block cut out", readBytes(profileCorpus() / "a-block-cut-out.prf"), 4, 120, 6},
        {"bytes put in", readBytes(profileCorpus() / "bytes-put-in.prf"), 4, 0, 2},
        {"a lost opening tag", replaced(whole, L"<ACTUAL_LEVEL>", L"\u8000ACTUAL_LEVEL>"), 0, 120, 2}};
    for (const Case& damage : cases) {
        const auto told = startTwice(damage.bytes, [&] {
            EXPECT_NE(m_manager->findProfile(L"Bert"), nullptr) << damage.what;
            Profil* anna = m_manager->findProfile(L"Anna");
            ASSERT_NE(anna, nullptr) << damage.what;
            EXPECT_EQ(anna->getActualLevel(), damage.level) << damage.what;
            EXPECT_EQ(anna->getPunkte(), damage.points) << damage.what;
            EXPECT_EQ(anna->getLeben(), damage.lives) << damage.what;
            const Ulvo::XMLNode* running = anna->getNode()->getNode(L"ACTIVE_LEVEL");
            ASSERT_NE(running, nullptr) << damage.what;
            ASSERT_NE(running->getAttribute(L"LEVEL"), nullptr) << damage.what;
            EXPECT_EQ(running->getAttribute(L"LEVEL")->getValue(), L"4") << damage.what;
            // Kept as it was read for a start whose levels can place it, so the next start reads it too.
            m_world.levelsReadable = false;
            EXPECT_FALSE(anna->restoreLevel(&m_globals));
        });
        EXPECT_EQ(occurrences(told[0], "war beschädigt"), 1u) << damage.what << told[0];
        EXPECT_EQ(told[1].find("beschädigt"), std::string::npos) << damage.what << told[1];
        EXPECT_TRUE(std::filesystem::exists(m_folder.file("profile.prf.bak"))) << damage.what;
        EXPECT_FALSE(std::filesystem::exists(m_folder.file("profile.prf.bak2"))) << damage.what;
    }
}

namespace {

// The profiles that the plain mending reads from text, the reference for the game's: a closing
// tag that does not close the open node closes it, under the name the game writes (a name of
// whole, undamaged text) where the other is none of them; the document opens with its root and
// ends with the root's closing tag.
int plainlyReadProfiles(const std::wstring& text, const std::vector<std::wstring>& names)
{
    const auto named = [&](const std::wstring& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::vector<Ulvo::XMLToken> tokens = Ulvo::XMLNode::tokenize(text);
    std::vector<std::wstring*> open;
    for (Ulvo::XMLToken& token : tokens) {
        if (token.kind != Ulvo::XMLToken::TAG || token.text.empty())
            continue;
        if (token.text[0] != L'/') {
            open.push_back(&token.text);
        } else if (!open.empty()) {
            const std::wstring closing = token.text.substr(1);
            if (named(closing) && !named(*open.back()))
                *open.back() = closing;
            else
                token.text = L"/" + *open.back();
            open.pop_back();
        }
    }
    // Every closing tag now closes the open node: the root's profiles are the nodes named so at
    // the first level, up to its closing tag.
    const auto last = std::find_if(tokens.rbegin(), tokens.rend(), [](const Ulvo::XMLToken& token) {
        return token.kind == Ulvo::XMLToken::TAG || token.kind == Ulvo::XMLToken::EMPTY_TAG;
    });
    if (tokens.empty() || tokens.front().kind != Ulvo::XMLToken::TAG || tokens.front().text != L"PROFILE" ||
        last == tokens.rend() || last->text != L"/PROFILE")
        return 0;
    int depth = 0, profiles = 0;
    for (const Ulvo::XMLToken& token : tokens) {
        if (token.kind == Ulvo::XMLToken::EMPTY_TAG || (token.kind == Ulvo::XMLToken::TAG && token.text[0] != L'/'))
            profiles += depth == 1 && token.text == L"PROFIL";
        if (token.kind == Ulvo::XMLToken::TAG && !token.text.empty())
            depth += token.text[0] == L'/' ? -1 : 1;
        if (depth == 0)
            break;
    }
    return profiles;
}

} // namespace

// Every character of a save replaced in turn by '<', '>', '/' and a letter: the game reads every
// file that the plain mending reads, with no fewer profiles, and what it then writes reads back
// with no damage and the same profiles.
TEST(ProfileText, EveryDamagedCharacterReadsAtLeastAsThePlainMendingReads)
{
    const std::vector<uint8_t> bytes = readBytes(profileCorpus() / "profile.prf");
    ASSERT_GE(bytes.size(), 2u);
    std::wstring text;
    Ulvo::decodeUtf16LE(bytes.data() + 2, (bytes.size() - 2) / 2, text);
    std::vector<std::wstring> names;
    for (const Ulvo::XMLToken& token : Ulvo::XMLNode::tokenize(text)) {
        if (token.kind == Ulvo::XMLToken::TAG || token.kind == Ulvo::XMLToken::EMPTY_TAG)
            names.push_back(token.text[0] == L'/' ? token.text.substr(1) : token.text);
    }
    const int logs = Ulvo::logSwitch();
    Ulvo::logSwitch() = 0;
    long plain = 0, game = 0, files = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (const wchar_t c : {L'<', L'>', L'/', L'x'}) {
            if (text[at] == c)
                continue;
            std::wstring damaged = text;
            damaged[at] = c;
            ++files;
            const std::string where = "character " + std::to_string(at) + " made '" + static_cast<char>(c) + "'";
            Ulvo::XMLNode root;
            std::wstring damage;
            const int read =
                ProfileManager::readText(damaged, L"profile.prf", root, damage) ? root.getNodeCount(L"PROFIL") : 0;
            const int reference = plainlyReadProfiles(damaged, names);
            plain += reference;
            game += read;
            EXPECT_GE(read, reference) << where;
            if (read == 0)
                continue;
            // The game names a profile without a name when it makes it.
            for (Ulvo::XMLNode* profile : root.getNodes()) {
                if (profile && !profile->getAttribute(L"NAME"))
                    profile->addAttribute(new Ulvo::XMLAttribute(L"NAME", L"P"));
            }
            Ulvo::XMLNode again;
            ASSERT_TRUE(ProfileManager::readText(root.toText(), L"profile.prf", again, damage)) << where;
            EXPECT_EQ(damage, L"") << where;
            EXPECT_EQ(again.getNodeCount(L"PROFIL"), static_cast<unsigned>(read)) << where;
        }
    }
    Ulvo::logSwitch() = logs;
    std::printf("%ld damaged files: the plain mending reads %ld profiles, the game %ld\n", files, plain, game);
}

namespace {

// Leaves this thread's power to read any file aside (root's CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH) and takes it back at the end, so a file without read permission is one.
class ReadPermissionsHold {
public:
    ReadPermissionsHold()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~ReadPermissionsHold()
    {
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
    }
    ReadPermissionsHold(const ReadPermissionsHold&) = delete;
    ReadPermissionsHold& operator=(const ReadPermissionsHold&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

} // namespace

// A save that cannot be opened or read may be whole: it is not taken for a damaged one. It stays
// in its place byte for byte, no backup is made, nothing is written over it in this run, and the
// player is told why; readable again, it brings the players back.
TEST_F(ProfileTest, ASaveThatCannotBeReadStaysAsItIsAndThePlayerIsToldWhy)
{
    const std::vector<uint8_t> saved = saveTwoProfiles();
    const auto untouched = [&] {
        EXPECT_EQ(readBytes(m_folder.profile()), saved);
        for (const char* other : {"profile.prf.bak", "profile.prf.tmp"})
            EXPECT_FALSE(std::filesystem::exists(m_folder.file(other))) << other;
    };
    // No permission.
    std::filesystem::permissions(m_folder.profile(), std::filesystem::perms::none);
    std::string log;
    bool denied = false;
    {
        ReadPermissionsHold hold;
        std::FILE* readable = std::fopen(m_folder.profile().c_str(), "rb");
        denied = readable == nullptr;
        if (readable)
            std::fclose(readable);
        if (denied) {
            LogCapture capture;
            m_manager = makeManager();
            m_manager->loadProfiles();
            EXPECT_EQ(m_manager->getProfileCount(), 0);
            m_manager->createProfile(new Profil(L"Neu"));
            EXPECT_FALSE(m_manager->saveProfiles());
            m_manager.reset();
            log = capture.text();
        }
    }
    std::filesystem::permissions(m_folder.profile(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    untouched();
    if (denied) {
        EXPECT_NE(log.find(std::string("kann nicht gelesen werden (") + std::strerror(EACCES) + ")"), std::string::npos)
            << log;
    }

    // Too many open files, in a child whose bound this load reaches.
    const auto crowdedLoad = [this] {
        Ulvo::mainLogger().log(0, Ulvo::LOG_TYPE_INFO, L"the log file is open\n");
        const int spare = open("/dev/null", O_RDONLY);
        int highest = spare;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
        rlimit bound{};
        getrlimit(RLIMIT_NOFILE, &bound);
        bound.rlim_cur = static_cast<rlim_t>(highest) + 1;
        if (spare < 0 || setrlimit(RLIMIT_NOFILE, &bound) != 0)
            std::_Exit(2);
        while (dup(spare) >= 0) { // the gaps below the bound
        }
        std::unique_ptr<ProfileManager> manager = makeManager();
        manager->loadProfiles();
        manager->createProfile(new Profil(L"Neu"));
        const bool written = manager->saveProfiles();
        manager.reset();
        Ulvo::flushAllLogFiles();
        std::_Exit(written ? 3 : 0);
    };
    LogCapture capture;
    EXPECT_EXIT(crowdedLoad(), ::testing::ExitedWithCode(0),
                std::string("kann nicht gelesen werden \\(") + std::strerror(EMFILE) + "\\)");
    untouched();
    EXPECT_NE(capture.text().find(std::strerror(EMFILE)), std::string::npos) << capture.text();

    m_manager = makeManager();
    m_manager->loadProfiles();
    ASSERT_EQ(m_manager->getProfileCount(), 2);
    EXPECT_EQ(m_manager->getActiveProfile()->getName(), L"Anna");
    if (!denied)
        GTEST_SKIP() << "this thread reads every file: a save without read permission was not tried";
}
