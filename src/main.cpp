/*
 * Sets up the process, enters the executable's folder and runs the main program in an SDL console.
 * The folder and the backlog are shared by that program and the ending, whose callback lands the
 * blocks still kept.
 */
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "driver/main_program.hpp"
#include "experience/learning_files.hpp"
#include "platform/files.hpp"
#include "platform/sdl_console.hpp"

int main() {
    using namespace vortelan;
    open_closed_standard_streams();
    keep_running_when_writes_fail();
    // The program's files live beside it, whatever folder it was started from.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || ::chdir(program.parent_path().c_str()) != 0) {
        std::fprintf(stderr, "vortelan: cannot enter the program's folder\n");
        return 1;
    }
    DiskFolder folder(program.parent_path());
    LearningBacklog backlog;
    // The callback holds references, so the folder and the backlog are declared first and thus
    // destroyed after the ending.
    ProcessEnding ending(folder.write_guard(), [&folder, &backlog] {
        std::string report;
        const bool landed = land_kept_blocks(backlog, folder, report);
        if (!report.empty()) std::fprintf(stderr, "vortelan: %s\n", report.c_str());
        return landed;
    });
    try {
        SdlConsole console;
        return console.run([&](Console& c) { main_program(c, folder, backlog); }, ending);
    } catch (const std::exception& failure) {
        // WindowClosed does not derive from std::exception, so this handler does not catch it.
        std::fprintf(stderr, "vortelan: %s\n", failure.what());
        return 1;
    }
}
