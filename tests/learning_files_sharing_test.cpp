// The learning files shared with other writers: other copies of the game in
// the same folder, and other programs appending, tearing or holding locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "experience/learning_files.hpp"
#include "support/memory_folder.hpp"
#include "support/random_game.hpp"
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

TEST_F(TailOfAnotherWriter, ALockHeldForeverOnlyDelaysTheAppend) {
    folder.held_elsewhere.insert(kXLearningFile);
    EXPECT_EQ(learn(), kOld + kOurs);
}

// Without the lock the end may be a holder's write still landing, or one the
// holder has mended and appended after since: nothing is cut or undone.
TEST_F(TailOfAnotherWriter, WithoutTheLockOnlyAWholeEndIsAppendedTo) {
    const struct {
        const char* name;
        std::string end;
        bool appended;
    } cases[] = {
        {"clean", kOld, true},
        {"empty", "", true},
        {"a record that took a LF", kOld + kTheirs.substr(0, kTheirs.size() - 2) + "\n", true},
        {"torn", kOld + kTheirs.substr(0, 30), false},
        {"a record without its line end", kOld + kTheirs.substr(0, kTheirs.size() - 2), false},
        {"a blank line", kOld + "\r\n", false},
    };
    folder.held_elsewhere.insert(kXLearningFile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.files[kXLearningFile] = c.end;
        EXPECT_EQ(learn(), c.appended ? c.end + kOurs : c.end);
        EXPECT_EQ(folder.pauses, 0);
    }
}

TEST_F(TailOfAnotherWriter, WithoutTheLockAFailedAppendIsNotUndone) {
    folder.held_elsewhere.insert(kXLearningFile);
    folder.free_bytes = 100;
    EXPECT_EQ(learn(), kOld + kOurs.substr(0, 100));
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
    const auto file = folder.open_for_appending(kXLearningFile);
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

TEST(LearningFileLock, ALockHeldTooLongIsGivenUp) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    const std::filesystem::path path = temp.path() / kXLearningFile;
    ASSERT_TRUE(folder.append(kXLearningFile, other_record(1)));
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    GameState game = game_of(3);
    learn_x_win_for_x(game, folder);
    ::close(holder);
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
    const auto file = folder.open_for_appending(kXLearningFile);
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
            for (int g = 0; g < kGames; ++g) {
                GameState game = game_of(seed_of(copy, g));
                learn_x_win_for_x(game, folder, &indexes);
                count_learned_records_x(game, folder, indexes);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            ::_exit(0);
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
