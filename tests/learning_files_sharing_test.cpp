// The learning files shared with other writers: other copies of the game in
// the same folder, and other programs appending, tearing or holding locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "experience/learning_files.hpp"
#include "support/memory_folder.hpp"
#include "support/random_game.hpp"
#include "support/signal.hpp"
#include "support/temp_folder.hpp"

namespace vortelan {
namespace {

// The records that a won game adds to an empty file.
std::string records_of(GameState game) {
    MemoryFolder folder;
    learn_x_win_for_x(game, folder);
    return folder.files[kXLearningFile];
}

GameState game_of(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    GameState game;
    random_game_history(random, game);
    return game;
}

std::string other_record(int n) {
    return "\"" + std::string(64, '#') + "\",\"A1\"," + std::to_string(n) + ",1\r\n";
}

// Makes every flock of this process fail with ENOLCK, as on a file system
// without locks.
bool refuse_flock() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// ---------------------------------------------------------------- a tail still landing

class TailOfAnotherWriter : public testing::Test {
protected:
    TailOfAnotherWriter() { folder.files[kXLearningFile] = kOld; }

    std::string learn() {
        GameState state = game;
        learn_x_win_for_x(state, folder);
        return folder.files[kXLearningFile];
    }

    const std::string kOld = other_record(1) + other_record(2);
    const std::string kTheirs = other_record(3);
    GameState game = game_of(7);
    const std::string kOurs = records_of(game);
    MemoryFolder folder;
};

TEST_F(TailOfAnotherWriter, ARecordThatLandsWhileWaitedForIsNotCut) {
    for (std::size_t landed = 1; landed < kTheirs.size(); landed += 9) {
        SCOPED_TRACE(landed);
        folder.files[kXLearningFile] = kOld + kTheirs.substr(0, landed);
        folder.during_pause = [&](MemoryFolder& f, std::string_view name) {
            f.files[std::string(name)] = kOld + kTheirs;
        };
        EXPECT_EQ(learn(), kOld + kTheirs + kOurs);
        EXPECT_EQ(folder.pauses, static_cast<int>(landed / 9 + 1));
    }
}

TEST_F(TailOfAnotherWriter, ATornTailThatStaysIsCutAfterAMoment) {
    folder.files[kXLearningFile] = kOld + kTheirs.substr(0, 30);
    EXPECT_EQ(learn(), kOld + kOurs);
    EXPECT_EQ(folder.pauses, 1);
    // A whole end is taken as it is, at once.
    EXPECT_EQ(learn(), kOld + kOurs + kOurs);
    EXPECT_EQ(folder.pauses, 1);
}

TEST_F(TailOfAnotherWriter, ATailThatKeepsGrowingIsLeftAloneAndNothingIsAppended) {
    folder.files[kXLearningFile] = kOld + "\"" + std::string(10, '#');
    folder.during_pause = [](MemoryFolder& f, std::string_view name) { f.files[std::string(name)] += '#'; };
    const std::string after = learn();
    EXPECT_GE(folder.pauses, 20);
    EXPECT_LE(folder.pauses, 40);
    EXPECT_EQ(after, kOld + "\"" + std::string(10 + static_cast<std::size_t>(folder.pauses), '#'));
}

// ---------------------------------------------------------------- another holder of the lock

// A holder may still undo a failed append of its own, or mend the end: a copy
// without the lock writes nothing and keeps its block for later.
class AnotherHolder : public TailOfAnotherWriter {
protected:
    void learn_game(std::uint64_t seed) {
        GameState state = game_of(seed);
        learn_x_win_for_x(state, folder, &indexes, &backlog);
    }
    std::int64_t counted() {
        GameState state;
        count_learned_records_x(state, folder, indexes);
        return state.learned_total;
    }

    LearningIndexes indexes;
    LearningBacklog backlog;
};

TEST_F(AnotherHolder, NothingIsWrittenWhileItHoldsTheLockAndEveryKeptBlockLandsInOrder) {
    const struct {
        std::string end;
        std::string mended;
    } cases[] = {
        {kOld, kOld},
        {"", ""},
        {kOld + kTheirs.substr(0, 30), kOld},
        {kOld + kTheirs.substr(0, kTheirs.size() - 2), kOld + kTheirs},
        {kOld + "\r\n", kOld},
    };
    const std::string games = records_of(game_of(1)) + records_of(game_of(2)) + records_of(game_of(3));
    for (const auto& [end, mended] : cases) {
        SCOPED_TRACE(testing::PrintToString(end));
        folder = MemoryFolder{};
        backlog.kept(Side::X) = {};
        folder.files[kXLearningFile] = end;
        const std::int64_t before = counted();
        folder.held_elsewhere.insert(kXLearningFile);
        for (std::uint64_t seed = 1; seed <= 3; ++seed) learn_game(seed);
        EXPECT_EQ(folder.files[kXLearningFile], end);
        EXPECT_EQ(folder.pauses, 0);
        EXPECT_EQ(counted(), before) << "a kept block counts once it has landed";
        EXPECT_EQ(backlog.kept(Side::X).bytes, games);

        folder.held_elsewhere.clear();
        learn_game(4);
        const std::string& file = folder.files[kXLearningFile];
        EXPECT_EQ(file, mended + games + records_of(game_of(4)));
        EXPECT_EQ(backlog.kept(Side::X).records, 0);
        EXPECT_EQ(counted(), static_cast<std::int64_t>(read_records(file, ReadPath::GeneralOnly, [](auto&) {}).records));
    }
}

TEST_F(AnotherHolder, ItsStalledUndoOfAFailedAppendLosesNobodysBlock) {
    // The holder's append fell short just after a line end; it has yet to cut it back.
    const std::string theirs = records_of(game_of(9));
    const std::size_t short_at = theirs.find('\n', theirs.size() / 2) + 1;
    folder.files[kXLearningFile] = kOld + theirs.substr(0, short_at);
    folder.held_elsewhere.insert(kXLearningFile);
    learn_game(1);
    EXPECT_EQ(folder.files[kXLearningFile], kOld + theirs.substr(0, short_at));
    // Its undo, then its lock let go.
    folder.files[kXLearningFile] = kOld;
    folder.held_elsewhere.clear();
    learn_game(2);
    EXPECT_EQ(folder.files[kXLearningFile], kOld + records_of(game_of(1)) + records_of(game_of(2)));
}

TEST_F(AnotherHolder, WithoutABacklogTheBlockIsLeftOut) {
    folder.held_elsewhere.insert(kXLearningFile);
    EXPECT_EQ(learn(), kOld);
}

// Whatever keeps a game's block out of its file, the block is kept, lands
// in order once the cause is gone, and is named at the end while it stays.
TEST_F(AnotherHolder, EveryCauseKeepsTheBlockUntilItLandsOrIsNamed) {
    const auto grows_at_every_pause = [](MemoryFolder& f, std::string_view name) {
        f.files[std::string(name)] += '#';
    };
    const struct {
        const char* what;
        std::function<void(MemoryFolder&)> cause;
        std::function<void(MemoryFolder&)> gone;
    } causes[] = {
        {"a lock held past the wait", [](MemoryFolder& f) { f.held_elsewhere.insert(kXLearningFile); },
         [](MemoryFolder& f) { f.held_elsewhere.clear(); }},
        {"an end that cannot be mended",
         [&](MemoryFolder& f) {
             f.files[kXLearningFile] += "\"##";
             f.during_pause = grows_at_every_pause;
         },
         [](MemoryFolder& f) { f.during_pause = nullptr; }},
        {"a full disk", [](MemoryFolder& f) { f.free_bytes = 100; }, [](MemoryFolder& f) { f.free_bytes.reset(); }},
        {"a file that cannot be opened", [](MemoryFolder& f) { f.appends_fail = true; },
         [](MemoryFolder& f) { f.appends_fail = false; }},
    };
    const std::string games = records_of(game_of(1)) + records_of(game_of(2));
    const auto records = static_cast<std::int64_t>(read_records(games, ReadPath::GeneralOnly, [](auto&) {}).records);
    for (const auto& c : causes) {
        for (const bool gone_before_the_end : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (gone_before_the_end ? ", gone before the end" : ", to the end"));
            folder = MemoryFolder{};
            folder.files[kXLearningFile] = kOld;
            LearningBacklog backlog;
            c.cause(folder);
            for (std::uint64_t seed = 1; seed <= 2; ++seed) {
                GameState state = game_of(seed);
                learn_x_win_for_x(state, folder, &indexes, &backlog);
            }
            EXPECT_EQ(folder.files[kXLearningFile].find(records_of(game_of(1))), std::string::npos);
            EXPECT_TRUE(backlog.kept(Side::X).bytes == games);
            EXPECT_EQ(backlog.kept(Side::X).records, records);

            if (gone_before_the_end) c.gone(folder);
            std::string report;
            EXPECT_EQ(land_kept_blocks(backlog, folder, report), gone_before_the_end);
            if (gone_before_the_end) {
                EXPECT_EQ(report, "");
                EXPECT_TRUE(folder.files[kXLearningFile] == kOld + games);
            } else {
                EXPECT_EQ(report, std::to_string(records) + " learned records could not be written to " +
                                      kXLearningFile);
                EXPECT_EQ(folder.files[kXLearningFile].find(records_of(game_of(1))), std::string::npos);
            }
        }
    }
}

// A failure thrown once the block has landed leaves nothing kept to land again.
TEST_F(AnotherHolder, AFailureAfterTheAppendNeverWritesTheBlockAgain) {
    folder.held_elsewhere.insert(kXLearningFile);
    learn_game(1);
    folder.held_elsewhere.clear();
    folder.on_refresh = [] { throw std::runtime_error("the file cannot be looked at again"); };
    EXPECT_THROW(learn_game(2), std::runtime_error);
    folder.on_refresh = nullptr;
    const std::string landed = kOld + records_of(game_of(1)) + records_of(game_of(2));
    EXPECT_TRUE(folder.files[kXLearningFile] == landed);
    std::string report;
    EXPECT_TRUE(land_kept_blocks(backlog, folder, report));
    EXPECT_TRUE(folder.files[kXLearningFile] == landed);

    // Thrown before anything landed, the blocks stay kept.
    LearningBacklog other;
    folder.on_refresh = [] { throw std::runtime_error("the file cannot be looked at again"); };
    folder.files[kXLearningFile] = kOld + "\"torn";
    GameState state = game_of(3);
    EXPECT_THROW(learn_x_win_for_x(state, folder, &indexes, &other), std::runtime_error);
    EXPECT_TRUE(other.kept(Side::X).bytes == records_of(game_of(3)));
}

// Past the most that may be kept, a game's whole block is only counted, and
// named at the end with the rest.
TEST_F(AnotherHolder, BlocksPastTheMostKeptAreNamedAtTheEnd) {
    const std::string first = records_of(game_of(1));
    const auto records = [](const std::string& bytes) {
        return static_cast<std::int64_t>(read_records(bytes, ReadPath::GeneralOnly, [](auto&) {}).records);
    };
    LearningBacklog small({}, first.size() + 100);
    folder.appends_fail = true;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        GameState state = game_of(seed);
        learn_x_win_for_x(state, folder, &indexes, &small);
    }
    const std::int64_t past = records(records_of(game_of(2))) + records(records_of(game_of(3)));
    EXPECT_TRUE(small.kept(Side::X).bytes == first);
    EXPECT_EQ(small.kept(Side::X).given_up, past);

    // A file that takes blocks again still gets only what is kept.
    folder.appends_fail = false;
    folder.free_bytes = 100;
    GameState state = game_of(4);
    learn_x_win_for_x(state, folder, &indexes, &small);
    EXPECT_TRUE(small.kept(Side::X).bytes == first);
    folder.free_bytes.reset();
    std::string report;
    EXPECT_FALSE(land_kept_blocks(small, folder, report));
    EXPECT_TRUE(folder.files[kXLearningFile] == kOld + first);
    EXPECT_EQ(report, std::to_string(past + records(records_of(game_of(4)))) +
                          " learned records could not be written to " + kXLearningFile);
}

TEST_F(AnotherHolder, AnEndLeftUnmendedKeepsEveryBlockForLater) {
    folder.held_elsewhere.insert(kXLearningFile);
    learn_game(1);
    folder.held_elsewhere.clear();
    // A writer without the lock keeps the end growing.
    const std::string growing = kOld + "\"" + std::string(10, '#');
    folder.files[kXLearningFile] = growing;
    folder.during_pause = [](MemoryFolder& f, std::string_view name) { f.files[std::string(name)] += '#'; };
    learn_game(2);
    const std::string games = records_of(game_of(1)) + records_of(game_of(2));
    EXPECT_EQ(backlog.kept(Side::X).bytes, games);
    EXPECT_EQ(backlog.kept(Side::X).records,
              static_cast<std::int64_t>(read_records(games, ReadPath::GeneralOnly, [](auto&) {}).records));
    // Once the end stays, it is mended and both blocks land.
    folder.during_pause = nullptr;
    folder.files[kXLearningFile] = growing;
    std::string report;
    EXPECT_TRUE(land_kept_blocks(backlog, folder, report));
    EXPECT_EQ(report, "");
    EXPECT_EQ(folder.files[kXLearningFile], kOld + games);
}

TEST_F(AnotherHolder, AtTheEndKeptBlocksLandOrAreReported) {
    folder.files[kOLearningFile] = kOld;
    folder.held_elsewhere = {kXLearningFile, kOLearningFile};
    for (std::uint64_t seed = 1; seed <= 2; ++seed) {
        GameState state = game_of(seed);
        learn_x_win_for_x(state, folder, &indexes, &backlog);
        learn_x_win_for_o(state, folder, &indexes, &backlog);
    }
    const std::int64_t x_records = backlog.kept(Side::X).records;
    const std::int64_t o_records = backlog.kept(Side::O).records;
    ASSERT_GT(x_records, 0);
    // The O file's holder lets go before the end; the X file's never does.
    folder.held_elsewhere = {kXLearningFile};
    std::string report;
    EXPECT_FALSE(land_kept_blocks(backlog, folder, report));
    EXPECT_EQ(report, std::to_string(x_records) + " learned records could not be written to " + kXLearningFile);
    EXPECT_EQ(folder.files[kXLearningFile], kOld);
    EXPECT_EQ(read_records(folder.files[kOLearningFile], ReadPath::GeneralOnly, [](auto&) {}).records,
              2 + static_cast<std::uint64_t>(o_records));
    // Told once; the ending stays a failure.
    report.clear();
    EXPECT_FALSE(land_kept_blocks(backlog, folder, report));
    EXPECT_EQ(report, "");

    LearningBacklog both;
    both.kept(Side::X) = {"x", 3};
    both.kept(Side::O) = {"o", 4};
    folder.held_elsewhere = {kXLearningFile, kOLearningFile};
    EXPECT_FALSE(land_kept_blocks(both, folder, report));
    EXPECT_EQ(report, std::string("3 learned records could not be written to ") + kXLearningFile + ", 4 to " +
                          kOLearningFile);
    LearningBacklog none;
    EXPECT_TRUE(land_kept_blocks(none, folder, report));
}

// The program's end comes between a game's learning into X's file and into
// O's, both locks held elsewhere: it waits for the game's step and names
// both files' blocks alike. A game whose step opens later learns nothing.
TEST_F(AnotherHolder, AnEndingBetweenAGamesTwoFilesFindsBothBlocks) {
    Signal ending_waits_or_done;
    LearningBacklog backlog([&] { ending_waits_or_done.set(); });
    folder.held_elsewhere = {kXLearningFile, kOLearningFile};
    std::string report;
    bool landed = true;
    std::thread ending;
    {
        GameState state = game_of(1);
        const LearningBacklog::Step step(backlog);
        ASSERT_TRUE(step.open());
        learn_x_win_for_x(state, folder, &indexes, &backlog);
        ending = std::thread([&] {
            landed = land_kept_blocks(backlog, folder, report);
            ending_waits_or_done.set();
        });
        ending_waits_or_done.wait();
        learn_x_win_for_o(state, folder, &indexes, &backlog);
    }
    ending.join();
    EXPECT_FALSE(landed);
    const std::string records =
        std::to_string(read_records(records_of(game_of(1)), ReadPath::GeneralOnly, [](auto&) {}).records);
    EXPECT_EQ(report, records + " learned records could not be written to " + kXLearningFile + ", " + records +
                          " to " + kOLearningFile);

    folder.held_elsewhere.clear();
    const LearningBacklog::Step later(backlog);
    EXPECT_FALSE(later.open());
    GameState state = game_of(2);
    learn_x_win_for_x(state, folder, &indexes, &backlog);
    EXPECT_EQ(folder.files[kXLearningFile], kOld);
    EXPECT_EQ(backlog.kept(Side::X).bytes, "");
}

// ---------------------------------------------------------------- on disk

TEST(LearningFileLock, AFilePutInPlaceWhileTheLockIsAwaitedIsLockedAnew) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    const std::filesystem::path path = temp.path() / kXLearningFile;
    ASSERT_TRUE(folder.append(kXLearningFile, other_record(1)));
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::thread other_writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(folder.append("NEW.TXT", other_record(2)));
        std::filesystem::rename(temp.path() / "NEW.TXT", path);
        ::close(holder);
    });
    const auto file = folder.open_for_appending(kXLearningFile, kLockWait);
    other_writer.join();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->locked());
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(file->stamp().inode, static_cast<std::uint64_t>(now.st_ino));
    // The lock keeps out every other copy of the program.
    const int another = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(another, LOCK_EX | LOCK_NB), 0);
    ::close(another);
}

TEST(LearningFileLock, ABlockWaitsForALockHeldTooLong) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    const std::filesystem::path path = temp.path() / kXLearningFile;
    ASSERT_TRUE(folder.append(kXLearningFile, other_record(1)));
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    LearningBacklog backlog;
    GameState game = game_of(3);
    learn_x_win_for_x(game, folder, nullptr, &backlog);
    EXPECT_EQ(folder.read_all(kXLearningFile), other_record(1));
    // The end waits longer than a game does.
    std::thread letting_go([&] {
        std::this_thread::sleep_for(kLockWait + std::chrono::milliseconds(200));
        ::close(holder);
    });
    std::string report;
    EXPECT_TRUE(land_kept_blocks(backlog, folder, report));
    letting_go.join();
    EXPECT_EQ(report, "");
    EXPECT_EQ(folder.read_all(kXLearningFile), other_record(1) + records_of(game_of(3)));
}

// Where the file system refuses locks outright, the copy is taken to be the
// only writer: it mends the end and appends. (The refusal is made with a
// seccomp filter in a child process: flock fails there with ENOLCK.)
TEST(LearningFileLock, WhereLocksAreRefusedTheCopyWritesAsTheOnlyWriter) {
    TempFolder temp;
    const std::string torn = other_record(1) + other_record(2).substr(0, 40);
    {
        DiskFolder folder(temp.path());
        ASSERT_TRUE(folder.append(kXLearningFile, torn));
    }
    constexpr int kNoFilter = 2;  // the child's status when it cannot refuse locks
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (!refuse_flock()) ::_exit(kNoFilter);
        DiskFolder folder(temp.path());
        const auto file = folder.open_for_appending(kXLearningFile, kLockWait);
        if (!file || !file->locked()) ::_exit(3);
        if (::flock(::open((temp.path() / kXLearningFile).c_str(), O_RDONLY), LOCK_EX | LOCK_NB) == 0) ::_exit(4);
        LearningBacklog backlog;
        GameState game = game_of(3);
        learn_x_win_for_x(game, folder, nullptr, &backlog);
        ::_exit(backlog.kept(Side::X).records == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoFilter) {
        GTEST_SKIP() << "the seccomp filter that makes flock fail could not be installed";
    }
    ASSERT_EQ(WEXITSTATUS(status), 0);
    DiskFolder folder(temp.path());
    EXPECT_EQ(folder.read_all(kXLearningFile), other_record(1) + records_of(game_of(3)));
}

TEST(LearningFileLock, ATornEndIsLeftAsItIsByACopyWithoutTheLock) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    const std::filesystem::path path = temp.path() / kXLearningFile;
    const std::string torn = other_record(1) + other_record(2).substr(0, 40);
    ASSERT_TRUE(folder.append(kXLearningFile, torn));
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    GameState game = game_of(3);
    learn_x_win_for_x(game, folder);
    // Nor does the file itself cut for a copy that has not the lock.
    const auto file = folder.open_for_appending(kXLearningFile, kLockWait);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->locked());
    EXPECT_FALSE(file->truncate(0));
    EXPECT_FALSE(file->cut_and_end_line(other_record(1).size(), ""));
    ::close(holder);
    EXPECT_EQ(folder.read_all(kXLearningFile), torn);
}

// Two copies of the program append games to one file while another program
// appends whole records, one write each, and a third copy now and then dies
// in the middle of its append, under the lock. Every line stays whole, every
// game's records stay together, and nothing written whole is lost.
TEST(LearningFileLock, TwoCopiesAndAnotherWriterKeepEveryRecordWhole) {
    TempFolder temp;
    const std::filesystem::path path = temp.path() / kXLearningFile;
    constexpr int kGames = 40;
    constexpr int kOtherRecords = 300;
    const auto seed_of = [](int copy, int game) { return static_cast<std::uint64_t>(1000 * copy + game); };

    std::vector<pid_t> children;
    for (int copy = 0; copy < 2; ++copy) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            DiskFolder folder(temp.path());
            LearningIndexes indexes;
            LearningBacklog backlog;
            for (int g = 0; g < kGames; ++g) {
                GameState game = game_of(seed_of(copy, g));
                learn_x_win_for_x(game, folder, &indexes, &backlog);
                count_learned_records_x(game, folder, indexes);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            std::string report;
            ::_exit(land_kept_blocks(backlog, folder, report) ? 0 : 5);
        }
        children.push_back(child);
    }
    // Once both copies are done, a torn record left is finished by its writer.
    const std::filesystem::path copies_done = temp.path() / "DONE";
    const pid_t other = ::fork();
    ASSERT_NE(other, -1);
    if (other == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) ::_exit(2);
        for (int n = 0; n < kOtherRecords; ++n) {
            const std::string record = other_record(100 + n);
            if (n % 30 == 29) {
                // Torn by a copy that died: left until another copy has cut it.
                const std::string torn = record.substr(0, 40);
                const int dying = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                if (dying < 0 || ::flock(dying, LOCK_EX) != 0) ::_exit(4);
                if (::write(dying, torn.data(), torn.size()) != static_cast<ssize_t>(torn.size())) ::_exit(3);
                ::close(dying);
                bool finished = false;
                while (!finished) {
                    struct stat info {};
                    char last = 0;
                    if (::fstat(fd, &info) == 0 && info.st_size > 0 &&
                        ::pread(fd, &last, 1, info.st_size - 1) == 1 && last == '\n') {
                        break;
                    }
                    if (std::filesystem::exists(copies_done)) {
                        const std::string rest = record.substr(torn.size());
                        if (::write(fd, rest.data(), rest.size()) != static_cast<ssize_t>(rest.size())) ::_exit(3);
                        finished = true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (finished) continue;
            }
            if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) ::_exit(3);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        ::_exit(0);
    }
    children.push_back(other);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (child == children[1]) std::ofstream(copies_done).put('!');
    }

    // The file is the games of each copy in its order, and the other
    // program's whole records in theirs, interleaved only between them.
    DiskFolder folder(temp.path());
    const std::string file = *folder.read_all(kXLearningFile);
    std::vector<std::vector<std::string>> games(2);
    for (int copy = 0; copy < 2; ++copy) {
        for (int g = 0; g < kGames; ++g) games[copy].push_back(records_of(game_of(seed_of(copy, g))));
    }
    std::size_t next_game[2] = {0, 0};
    int next_other = 0;
    std::size_t at = 0;
    while (at < file.size()) {
        bool matched = false;
        for (int copy = 0; copy < 2 && !matched; ++copy) {
            if (next_game[copy] < games[copy].size() && file.compare(at, games[copy][next_game[copy]].size(),
                                                                     games[copy][next_game[copy]]) == 0) {
                at += games[copy][next_game[copy]++].size();
                matched = true;
            }
        }
        if (!matched && next_other < kOtherRecords) {
            const std::string record = other_record(100 + next_other);
            if (file.compare(at, record.size(), record) == 0) {
                at += record.size();
                ++next_other;
                matched = true;
            }
        }
        ASSERT_TRUE(matched) << "out of step at byte " << at << ": "
                             << testing::PrintToString(file.substr(at > 200 ? at - 200 : 0, 400));
    }
    EXPECT_EQ(next_game[0], games[0].size());
    EXPECT_EQ(next_game[1], games[1].size());
    EXPECT_EQ(next_other, kOtherRecords);
}

}  // namespace
}  // namespace vortelan
