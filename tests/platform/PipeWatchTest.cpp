// The pipe watch the file tests fail a hang with: it lets a reader stuck on the pipe go and says
// so, and a file the code under test put in the pipe's place is no stuck reader, however long
// the code took on a busy machine.
#include "support/PipeWatch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

TEST(PipeWatchTest, LetsAStuckReaderGoButTakesNoFileInThePipesPlaceForOne)
{
    TestSupport::TempDir dir;
    const std::filesystem::path pipe = dir / "entry";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    std::atomic<bool> readerDone{false};
    std::thread reader([&] {
        const int fd = open(pipe.c_str(), O_RDONLY | O_CLOEXEC); // waits for a writer
        if (fd >= 0)
            close(fd);
        readerDone = true;
    });
    {
        TestSupport::PipeWatch watch(pipe, std::chrono::milliseconds(0));
        EXPECT_TRUE(TestSupport::waitPatiently(std::chrono::seconds(60), [&] { return readerDone.load(); }));
        EXPECT_TRUE(watch.released());
    }
    if (!readerDone) {
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            close(fd);
    }
    reader.join();

    // The code wrote its file over the pipe, later than the watch's patience.
    std::filesystem::remove(pipe);
    TestSupport::writeText(pipe, "an entry");
    const int events = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(events, 0);
    ASSERT_GE(inotify_add_watch(events, pipe.c_str(), IN_CLOSE_WRITE), 0);
    {
        TestSupport::PipeWatch watch(pipe, std::chrono::milliseconds(0));
        // Its look at the name is over once it has closed what it opened there.
        EXPECT_TRUE(TestSupport::waitPatiently(std::chrono::seconds(60), [&] {
            pollfd ready{events, POLLIN, 0};
            return poll(&ready, 1, 0) == 1;
        }));
        EXPECT_FALSE(watch.released()) << "a file was taken for a waiting reader";
    }
    close(events);
    EXPECT_EQ(TestSupport::readText(pipe), "an entry");
}
