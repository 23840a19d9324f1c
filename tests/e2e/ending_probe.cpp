// Test helper: the game's window and folder, with a program that appends
// blocks of lines to ENDINGS.TXT as slowly as a write on a busy disk can be:
// each block lands in two writes 200 ms apart, under the folder's write
// guard, as every write of the game runs. "writing" on stdout tells that the
// first half of a block has landed. The ending's own work appends a line to
// FINISHED.TXT; with PROBE_FINISH_FAILS set it then says on stderr that it
// failed. With PROBE_BUSY set the program makes no console call for 1.5 s
// after each block, as a long busy pause does.
//
//   ending_probe <folder>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "platform/files.hpp"
#include "platform/sdl_console.hpp"

namespace {

constexpr int kLinesPerBlock = 50;

void append_slowly(vortelan::DiskFolder& folder, const std::string& block) {
    const std::lock_guard guard(folder.write_guard());
    const int fd = ::open((folder.path() / "ENDINGS.TXT").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::size_t half = block.size() / 2 + 7;  // within a line
    bool whole = ::write(fd, block.data(), half) == static_cast<ssize_t>(half);
    std::printf("writing\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    whole = whole && ::write(fd, block.data() + half, block.size() - half) ==
                         static_cast<ssize_t>(block.size() - half);
    ::close(fd);
    if (!whole) std::fprintf(stderr, "ending_probe: a write fell short\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ending_probe <folder>\n");
        return 2;
    }
    vortelan::DiskFolder folder(argv[1]);
    const bool busy = std::getenv("PROBE_BUSY") != nullptr;
    vortelan::ProcessEnding ending(folder.write_guard(), [&folder] {
        folder.append("FINISHED.TXT", "finished\r\n");
        if (std::getenv("PROBE_FINISH_FAILS") == nullptr) return true;
        std::fprintf(stderr, "ending_probe: the ending's work failed\n");
        return false;
    });
    try {
        vortelan::SdlConsole console;
        return console.run(
            [&folder, busy](vortelan::Console& c) {
                c.show_window();
                for (int n = 1;; ++n) {
                    std::string block;
                    for (int line = 1; line <= kLinesPerBlock; ++line) {
                        block += "block " + std::to_string(n) + " line " + std::to_string(line) + "\r\n";
                    }
                    c.print_text("BLOCK " + std::to_string(n));
                    c.end_line();
                    append_slowly(folder, block);
                    if (busy) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                }
            },
            ending);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "ending_probe: %s\n", failure.what());
        return 1;
    }
}
