#include "platform/work_team.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace vortelan {
namespace {

// Round after round on one team, every task is done exactly once, by a
// member the team has, and run() returns only once all are done.
TEST(WorkTeam, DoesEveryTaskOnceInEveryRound) {
    for (const unsigned size : {1u, 2u, 5u}) {
        WorkTeam team(size);
        ASSERT_GE(team.size(), 1u);
        ASSERT_LE(team.size(), size);
        for (const std::size_t tasks : {0, 1, 3, 200}) {
            std::vector<std::atomic<int>> done(tasks);
            std::atomic<bool> stranger{false};
            team.run(tasks, [&](std::size_t task, unsigned member) {
                if (member >= team.size()) stranger = true;
                ++done[task];
            });
            for (std::size_t task = 0; task < tasks; ++task) EXPECT_EQ(done[task].load(), 1) << task;
            EXPECT_FALSE(stranger.load());
        }
    }
}

// A failing task leaves the others done, reaches the caller, and the team
// works on after it.
TEST(WorkTeam, PassesOnAFailureOnceAllTasksAreDone) {
    WorkTeam team(4);
    std::atomic<int> done{0};
    EXPECT_THROW(team.run(50,
                          [&](std::size_t task, unsigned) {
                              if (task == 7) throw std::runtime_error("task 7");
                              ++done;
                          }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 49);
    done = 0;
    team.run(10, [&](std::size_t, unsigned) { ++done; });
    EXPECT_EQ(done.load(), 10);
}

}  // namespace
}  // namespace vortelan
