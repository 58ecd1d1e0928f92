// The built game on an X server of its own that goes away under it, as when the session ends
// with the game open: the game saves, ends and leaves the next start free.
#include "GameRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Xvfb on a display number it picks itself (-displayfd), so no other server is met.
class PrivateXServer {
public:
    PrivateXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The number comes once the server listens.
        std::string number;
        TestSupport::waitPatiently(60s, [&] {
            pollfd readable{fds[0], POLLIN, 0};
            char c = 0;
            while (poll(&readable, 1, 0) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
                number += c;
            return c == '\n' || (readable.revents & POLLHUP) != 0;
        });
        close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~PrivateXServer() { end(SIGKILL); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Empty when the server did not start (no Xvfb installed).
    const std::string& display() const { return m_display; }
    void end(int signal)
    {
        if (m_pid > 0) {
            kill(m_pid, signal);
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace

TEST(DisplayLoss, AServerThatEndsUnderTheRunningGameEndsItWithItsSaves)
{
    PrivateXServer server;
    if (server.display().empty())
        GTEST_SKIP() << "no Xvfb to start";
    GameRun game;
    fs::remove(game.runFolder() / "intro.wmv");
    game.captureStderr();
    fs::create_directories(game.saveFolder());
    TestSupport::writeBytes(game.saveFolder() / "profile.prf", playerProfile());
    game.start("-LOG_MISC 100", {{"DISPLAY", server.display()},
                                 {"WAYLAND_DISPLAY", ""},
                                 {"SDL_VIDEODRIVER", "x11"},
                                 {"ULVO_STARTUP_TIMES", "1"}});
    ASSERT_TRUE(TestSupport::waitPatiently(
        180s, [&] { return game.stderrText().find("game loaded") != std::string::npos; }, 100ms))
        << game.stderrText();
    // The loop draws a few frames of the menu first.
    std::this_thread::sleep_for(500ms);
    ASSERT_FALSE(fs::exists(game.configFile())) << "written only at the end";
    server.end(SIGKILL);

    // Xlib's own end waited for ever on the dead connection, holding the save folder.
    EXPECT_EQ(game.waitForExit(120s), 0) << game.stderrText();
    EXPECT_NE(game.stderrText().find("the connection to the display is gone"), std::string::npos) << game.stderrText();
    EXPECT_TRUE(fs::exists(game.configFile())) << "the settings were saved";
    const std::string kept = TestSupport::readText(game.saveFolder() / "profile.prf");
    EXPECT_TRUE(holdsUtf16(kept, L"4711") && holdsUtf16(kept, L"MUEHLE") && holdsUtf16(kept, L"</PROFILE>"))
        << "the profile is whole";
    EXPECT_NE(game.log("logfile.log").find("WinMain\t EXIT"), std::string::npos);

    // The save folder is free again.
    GameRun next;
    fs::remove(next.runFolder() / "intro.wmv");
    next.shareSaveFolderOf(game);
    next.start();
    EXPECT_TRUE(next.waitForLog("UlvoRenderInterface.log", "Ulvo::D3DInterface::init succeded!", 180s));
    next.terminate();
    EXPECT_EQ(next.waitForExit(180s), 0);
}
