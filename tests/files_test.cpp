/*
 * Runs the disk folder against real files, links, sockets and pipes, with a TempFolder of its own
 * in each test. Files are mostly written through the folder and read back through it, while
 * std::filesystem, statx and waitpid give a second opinion that does not depend on it. Stamps tie
 * the later tests together: one taken by name must equal one taken from an open file, and must
 * tell a file that grew from another put in its place. The last test forks, since it closes stderr
 * and changes how failed writes are handled for a whole process.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/temp_folder.hpp"
#include "support/whole_second_folder.hpp"

namespace vortelan {
namespace {

// Through a name of its own, and through a symbolic link to a file that the
// first append creates.
TEST(DiskFolder, CreateAppendReadTruncate) {
    TempFolder temp;
    // The link dangles at first: TARGET does not exist yet, so LINK.TXT has to count as missing
    // until the append creates the file behind it.
    std::filesystem::create_symlink(temp.path() / "TARGET", temp.path() / "LINK.TXT");
    DiskFolder folder(temp.path());
    for (const char* name : {"A.TXT", "LINK.TXT"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(folder.exists(name));
        EXPECT_FALSE(folder.read_all(name).has_value());
        EXPECT_TRUE(folder.append(name, "one\r\n"));  // created when missing
        EXPECT_TRUE(folder.append(name, "two\r\n"));
        EXPECT_EQ(folder.read_all(name), "one\r\ntwo\r\n");
        // Two lines of three letters plus CR LF make 2 * 5 = 10 bytes, so truncating to 5 leaves
        // exactly the first line.
        EXPECT_EQ(folder.size(name), 10U);
        EXPECT_TRUE(folder.truncate(name, 5));
        EXPECT_EQ(folder.read_all(name), "one\r\n");
        EXPECT_TRUE(folder.create_empty(name));
        EXPECT_EQ(folder.read_all(name), "");
        EXPECT_TRUE(folder.exists(name));
    }
    // Writing has to go through the link. Code that put a fresh file in place of the name would
    // pass the loop above and fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(temp.path() / "LINK.TXT"));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(temp.path() / "TARGET")));
}

TEST(DiskFolder, FailuresAreReportedNotThrown) {
    TempFolder temp;
    // Neither "no" nor "such" exists, so no file can be created there. An exception from any call
    // would fail the test too.
    DiskFolder missing(temp.path() / "no" / "such");
    EXPECT_FALSE(missing.create_empty("A.TXT"));
    EXPECT_FALSE(missing.append("A.TXT", "x"));
    EXPECT_FALSE(missing.truncate("A.TXT", 0));
}

// Puts a socket file at the path; its descriptor is closed, the file stays.
void make_socket(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // A failed ASSERT returns from this helper only; the calling test carries on and is still
    // marked as failed.
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that at least one zero byte of the zeroed address remains after the copied
    // path and ends it.
    ASSERT_LT(path.native().size(), sizeof address.sun_path);
    std::copy(path.native().begin(), path.native().end(), address.sun_path);
    // It is bind that creates the socket file, and closing the descriptor does not remove it.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A FIFO with no writer would block a plain open for reading, and one with
// no reader an open for writing: each call returns at once instead.
TEST(DiskFolder, WhatIsNotARegularFileIsMissingAndReceivesNothing) {
    TempFolder temp;
    const auto at = [&](const char* name) { return temp.path() / name; };
    std::filesystem::create_directory(at("DIR.TXT"));
    ASSERT_EQ(::mkfifo(at("FIFO.TXT").c_str(), 0644), 0);
    make_socket(at("SOCKET.TXT"));
    // /dev/null would take every write and read as empty, so only the check for a regular file can
    // make these calls fail.
    std::filesystem::create_symlink("/dev/null", at("DEVICE.TXT"));
    std::filesystem::create_symlink(at("FIFO.TXT"), at("LINK.TXT"));
    DiskFolder folder(temp.path());
    for (const char* name : {"DIR.TXT", "FIFO.TXT", "SOCKET.TXT", "DEVICE.TXT", "LINK.TXT"}) {
        SCOPED_TRACE(name);
        // status() follows links, so LINK.TXT counts as a FIFO here. The kind is compared again
        // after all the calls, to show that none of them replaced or removed what stood there.
        const auto kind = std::filesystem::status(at(name)).type();
        EXPECT_FALSE(folder.exists(name));
        EXPECT_FALSE(folder.read_all(name).has_value());
        EXPECT_FALSE(folder.read_view(name).has_value());
        EXPECT_FALSE(folder.size(name).has_value());
        EXPECT_FALSE(folder.stamp(name).has_value());
        EXPECT_EQ(folder.open_for_reading(name), nullptr);
        EXPECT_FALSE(folder.append(name, "x"));
        EXPECT_FALSE(folder.create_empty(name));
        EXPECT_FALSE(folder.truncate(name, 0));
        EXPECT_EQ(std::filesystem::status(at(name)).type(), kind);
    }
}

TEST(DiskFolder, ReadViewReusesItsBufferAndSeesEveryByte) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    EXPECT_FALSE(folder.read_view("A.TXT").has_value());
    const std::string big(100000, 'b');
    ASSERT_TRUE(folder.append("A.TXT", big));
    EXPECT_EQ(folder.read_view("A.TXT"), big);
    ASSERT_TRUE(folder.create_empty("A.TXT"));
    EXPECT_EQ(folder.read_view("A.TXT"), "");
    ASSERT_TRUE(folder.append("A.TXT", "short"));
    EXPECT_EQ(folder.read_view("A.TXT"), "short");  // nothing of the longer read before shows
    ASSERT_TRUE(folder.append("A.TXT", big + big + big));
    // The 5 bytes of "short" plus three times 100000 make 300005, more than any earlier read here,
    // so the view has to grow again.
    EXPECT_EQ(folder.read_view("A.TXT")->size(), 300005U);
    std::filesystem::create_directory(temp.path() / "DIR.TXT");
    EXPECT_FALSE(folder.read_view("DIR.TXT").has_value());
}

TEST(DiskFolder, OpensRegularFilesForReadingInPieces) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    EXPECT_FALSE(folder.stamp("A.TXT").has_value());
    EXPECT_EQ(folder.open_for_reading("A.TXT"), nullptr);
    ASSERT_TRUE(folder.append("A.TXT", "0123456789"));
    const auto before = folder.stamp("A.TXT");
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->size, 10U);

    auto file = folder.open_for_reading("A.TXT");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->stamp(), *before);
    std::array<char, 4> piece{};
    // Only bytes 8 and 9 are left of the ten, so a piece of four gets 2. Reading at offset 10, the
    // very end, gives 0 rather than a failure.
    EXPECT_EQ(file->read_at(8, piece), 2U);
    EXPECT_EQ(std::string_view(piece.data(), 2), "89");
    EXPECT_EQ(file->read_at(10, piece), 0U);

    ASSERT_TRUE(folder.append("A.TXT", "x"));
    // The size goes from 10 to 11, so the stamps differ even if both writes fall within one tick
    // of the file clock. The inode stays, as an append changes the file in place.
    EXPECT_NE(folder.stamp("A.TXT"), before);
    EXPECT_EQ(folder.stamp("A.TXT")->inode, before->inode);

    std::filesystem::create_directory(temp.path() / "DIR.TXT");
    EXPECT_FALSE(folder.stamp("DIR.TXT").has_value());
    EXPECT_EQ(folder.open_for_reading("DIR.TXT"), nullptr);
}

// Another file put in place may get the old inode number back: where the
// file system keeps birth times, every stamp of a file carries its own.
TEST(DiskFolder, EveryStampOfAFileCarriesItsBirthTime) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    const std::filesystem::path path = temp.path() / "A.TXT";
    ASSERT_TRUE(folder.append("A.TXT", "0123456789"));
    const FileStamp stamp = *folder.stamp("A.TXT");
    struct statx info {};
    // Asks the kernel directly, so the expected birth time does not come from the code under test.
    ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info), 0);
    // The returned mask says which fields were filled in; without this bit stx_btime means nothing
    // and there is nothing to compare.
    if ((info.stx_mask & STATX_BTIME) == 0) GTEST_SKIP() << "the file system keeps no birth times";
    EXPECT_EQ(stamp.born_ns, static_cast<std::int64_t>(info.stx_btime.tv_sec) * 1'000'000'000 + info.stx_btime.tv_nsec);
    EXPECT_EQ(folder.open_for_reading("A.TXT")->stamp(), stamp);
    const auto appendable = folder.open_for_appending("A.TXT", kLockWait);
    EXPECT_EQ(appendable->stamp(), stamp);
    ASSERT_TRUE(appendable->append("x"));
    ASSERT_TRUE(appendable->refresh());
    EXPECT_EQ(appendable->stamp().born_ns, stamp.born_ns);
    // The file has grown by a byte since the first stamp, yet it must still count as the same
    // file.
    EXPECT_TRUE(appendable->stamp().same_file(stamp));

    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the clock's tick
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // rename. They equal what A.TXT holds by now, so neither size nor content tells the two files
    // apart.
    std::ofstream(temp.path() / "B.TXT", std::ios::binary) << "0123456789x";
    std::filesystem::rename(temp.path() / "B.TXT", path);
    const FileStamp put_in_place = *folder.stamp("A.TXT");
    EXPECT_NE(put_in_place.born_ns, stamp.born_ns);
    EXPECT_FALSE(put_in_place.same_file(stamp));
}

// The stand-in for a file system of whole seconds, which the benchmarks trust.
TEST(WholeSecondFolder, StampsKeepWholeSecondsAndAFreshChangeMayNotShow) {
    TempFolder temp;
    DiskFolder disk(temp.path());
    WholeSecondFolder folder(disk);
    ASSERT_TRUE(folder.append("A.TXT", "0123456789"));
    const FileStamp stamp = *folder.stamp("A.TXT");
    EXPECT_EQ(stamp.modified_ns % 1'000'000'000, 0);
    // Integer division drops the fraction: 7300000000 ns becomes 7, then 7000000000.
    EXPECT_EQ(stamp.modified_ns, disk.stamp("A.TXT")->modified_ns / 1'000'000'000 * 1'000'000'000);
    EXPECT_EQ(stamp.size, 10U);
    EXPECT_EQ(folder.open_for_reading("A.TXT")->stamp(), stamp);
    EXPECT_EQ(folder.read_view("A.TXT"), "0123456789");
    // The file was changed a moment ago, so another write of the same size within that second
    // could leave an equal stamp. Such a stamp cannot yet vouch for unchanged content.
    EXPECT_FALSE(folder.changes_show(stamp));
    EXPECT_EQ(folder.open_for_appending("A.TXT", kLockWait)->stamp(), stamp);
}

// A program started with stderr closed, or a pipe whose reader has gone: its
// lines go nowhere, never into a file it opened, and never end it.
TEST(StandardError, ClosedOrUnreadItTakesLinesWithoutHarm) {
    TempFolder temp;
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child leaves through _exit only, which skips the destructors and exit handlers it
    // inherited from the test runner. Its codes tell the parent where it stopped: 2 for the pipe,
    // 3 for the file, 4 for a write not refused with EPIPE.
    if (child == 0) {
        int pipe_ends[2];
        // Made before stderr is closed, or one of the pipe's ends could itself be given descriptor
        // 2.
        if (::pipe(pipe_ends) != 0) ::_exit(2);
        ::close(pipe_ends[0]);
        ::close(STDERR_FILENO);
        // Must run before any file is opened: open returns the lowest free number, so A.TXT could
        // become descriptor 2 and receive the line printed to stderr below.
        open_closed_standard_streams();
        keep_running_when_writes_fail();
        DiskFolder folder(temp.path());
        const auto file = folder.open_for_appending("A.TXT", kLockWait);
        if (!file || !file->append("kept\r\n")) ::_exit(3);
        std::fprintf(stderr, "vortelan: a line for nobody\n");
        std::fflush(stderr);
        ::dup2(pipe_ends[1], STDERR_FILENO);
        // With the read end closed, this write raises SIGPIPE, which by default ends the process.
        // Getting -1 and EPIPE back shows that the child outlived it.
        const bool refused = ::write(STDERR_FILENO, "x", 1) == -1 && errno == EPIPE;
        ::_exit(refused ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a death by signal is reported
    // first, with its number.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The exact match also proves that the line printed to stderr did not land in the file.
    EXPECT_EQ(DiskFolder(temp.path()).read_all("A.TXT"), "kept\r\n");
}

}  // namespace
}  // namespace vortelan
