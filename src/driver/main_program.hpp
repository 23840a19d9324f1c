#pragma once

#include "experience/built_in_experience.hpp"
#include "experience/learning_files.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"

namespace vortelan {

// The whole program, from the title screen to the end: returns once the user
// has quit, or as soon as the window is closed. Blocks that a learning file
// could not take yet stay in `backlog` for the caller to land at the end.
void main_program(Console& console, Folder& folder, LearningBacklog& backlog);
// The same with built-in experience that the caller has already built.
void main_program(Console& console, Folder& folder, const BuiltInExperience& experience,
                  LearningBacklog& backlog);

}  // namespace vortelan
