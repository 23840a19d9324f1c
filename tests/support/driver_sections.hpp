#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "board/resets.hpp"
#include "driver/sections.hpp"
#include "support/driver_session.hpp"
#include "support/recording_folder.hpp"

namespace vortelan {

// Single sections run on a game state of the test's own.
class DriverSections : public DriverSession {
protected:
    DriverSections()
        : recording_(folder_),
          context_{state_, console_, recording_, *experience_, random_, learning_indexes_, backlog_} {
        console_.log_screens(false);
    }

    // A new game of the given type on an empty board, as `new_game` leaves it.
    void new_board(int game_type, std::string mode = "") {
        state_.game_type = static_cast<std::int16_t>(game_type);
        state_.mode_choice = std::move(mode);
        state_.play_speed = 1;
        reset_game(state_);
        set_up_empty_board(state_);
    }

    void place(std::string_view cell, char mark) {
        state_.move_text = std::string(cell);
        state_.mover_mark = std::string(1, mark);
        make_move(context_);
    }

    // Runs a computer or random turn's inner sections until the turn hands over.
    Section finish_turn(Section section, long limit = 10'000'000) {
        for (long i = 0; i < limit; ++i) {
            switch (section) {
                case Section::ComputerOpeningX:
                case Section::ComputerOpeningO:
                case Section::ChooseByColumnX:
                case Section::ChooseByColumnO:
                case Section::PlayChosenMoveX:
                case Section::PlayChosenMoveO:
                case Section::RandomODraw:
                    section = run(context_, section);
                    break;
                default:
                    return section;
            }
        }
        ADD_FAILURE() << "the turn did not end";
        return section;
    }

    GameState state_;
    RandomGenerator random_;
    LearningIndexes learning_indexes_;
    RecordingFolder recording_;
    DriverContext context_;
};

}  // namespace vortelan
