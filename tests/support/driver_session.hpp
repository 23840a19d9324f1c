#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/main_program.hpp"
#include "experience/built_in_experience.hpp"
#include "platform/files.hpp"
#include "support/scripted_console.hpp"
#include "support/temp_folder.hpp"

namespace vortelan {

inline constexpr const char* kGamesRecord = "LASTGAMESSAVED.TXT";
inline constexpr const char* kBoardsRecord = "LASTBOARDSSAVED.TXT";
inline constexpr const char* kXLearning = "VRTLNB8X8DATA1.TXT";
inline constexpr const char* kOLearning = "VRTLNB8X8DATA2.TXT";

// A whole program run on a ScriptedConsole in a temporary folder, with the
// clock fixed. The built-in experience is built once for all tests.
class DriverSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!experience_) experience_ = std::make_unique<BuiltInExperience>();
    }

    DriverSession() : folder_(temp_.path()) {
        console_.set_clock(43210.5);
        console_.log_screens(true);
    }

    void run_program() { main_program(console_, folder_, *experience_, backlog_); }

    std::string file(const char* name) const { return folder_.read_all(name).value_or("<missing>"); }
    bool has_file(const char* name) const { return folder_.exists(name); }

    // The logged screens of one kind of input, in order.
    std::vector<ScriptedConsole::Rows> screens_of(std::string_view kind) const {
        std::vector<ScriptedConsole::Rows> out;
        for (const auto& shot : console_.input_screens()) {
            if (shot.kind == kind) out.push_back(shot.rows);
        }
        return out;
    }

    static inline std::unique_ptr<BuiltInExperience> experience_;
    TempFolder temp_;
    DiskFolder folder_;
    ScriptedConsole console_;
    LearningBacklog backlog_;
};

// Start-up answers: Enter at the title, the number of games, play speed 1.
inline void answer_start(ScriptedConsole& console, int games) {
    console.answer("");
    console.answer(std::to_string(games));
    console.answer("1");
}

// One game as the games record shows it.
struct PlayedGame {
    std::int64_t number = 0;
    char first = ' ';
    std::vector<std::string> moves;
    char result = ' ';  // 'X', 'O' or 'D', from replaying the moves
};

// Reads the games record, replays every game and checks it: move numbers in
// order, marks alternating, every move the lowest empty cell of its column,
// the game ending at the first four or the full board, a separator after each
// game; and the boards record holding each game's final board.
std::vector<PlayedGame> check_series_records(const Folder& folder);

// Lines of a file's text, each without its CR LF.
std::vector<std::string> file_lines(std::string_view text);

// The final-board block of the boards record for game `game`, the moves given
// in the order played (first by `first`).
std::string expected_board_block(std::int64_t game, const std::vector<std::string>& moves, char first);

}  // namespace vortelan
