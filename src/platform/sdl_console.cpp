#include "platform/sdl_console.hpp"

#include <SDL.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "platform/font.hpp"
#include "platform/sdl_x11.hpp"

namespace vortelan {

namespace {

constexpr int kWidth = TextScreen::kColumns * kGlyphWidth;  // 640
constexpr int kHeight = TextScreen::kRows * kGlyphHeight;   // 480
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr auto kBlinkPeriod = std::chrono::milliseconds(300);
// How long a closed window waits for the program thread to stop by itself.
constexpr auto kCloseGrace = std::chrono::milliseconds(500);

std::string sdl_failure(std::string_view what) { return std::string(what) + ": " + SDL_GetError(); }

bool is_modifier(SDL_Scancode code) {
    return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) || code == SDL_SCANCODE_CAPSLOCK ||
           code == SDL_SCANCODE_NUMLOCKCLEAR || code == SDL_SCANCODE_SCROLLLOCK || code == SDL_SCANCODE_MODE;
}

// Printable keys come again as text input, which carries the character the
// keyboard layout gives; only the keys without text are passed on here.
bool comes_as_text(const SDL_Keysym& key) {
    const bool printable = key.sym >= ' ' && key.sym <= '~';
    const bool command = (key.mod & (KMOD_CTRL | KMOD_GUI | KMOD_LALT)) != 0;
    return printable && !command;
}

// The signals that ask the program to end: a closed terminal, Ctrl+C and a
// plain kill. They are taken by a thread of the window's, never by a handler,
// so each ends the game as the close button does. One that the program was
// started to ignore (nohup, a background job) stays ignored.
sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&set, signal);
    }
    return set;
}

}  // namespace

// Waits for an ending signal and closes the console; stops with the window.
class SdlConsole::SignalWatch {
public:
    explicit SignalWatch(SdlConsole& console) {
        const sigset_t set = ending_signals();
        signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        if (signals_ < 0 || stop_ < 0) {
            // Ended by the signals as before, rather than not at all.
            ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            return;
        }
        thread_ = std::thread([this, &console] {
            pollfd waits[2] = {{signals_, POLLIN, 0}, {stop_, POLLIN, 0}};
            while (::poll(waits, 2, -1) < 0 && errno == EINTR) {
            }
            if (waits[1].revents != 0 || waits[0].revents == 0) return;
            console.close();
            console.wake_window();
        });
    }
    ~SignalWatch() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t told = ::write(stop_, &one, sizeof one);
            thread_.join();
        }
        if (signals_ >= 0) ::close(signals_);
        if (stop_ >= 0) ::close(stop_);
    }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

private:
    int signals_ = -1;
    int stop_ = -1;
    std::thread thread_;
};

SdlConsole::SdlConsole() {
    // Blocked before SDL starts threads of its own, so that every thread
    // inherits the mask and only the watch takes these signals.
    const sigset_t set = ending_signals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    take_over_x11_endings();
    // Only drivers that show a window; Wayland is not even probed where it
    // cannot run, since its probe prints a complaint of its own.
    const bool wayland_possible = std::getenv("XDG_RUNTIME_DIR") || std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland_possible ? "x11,wayland" : "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(sdl_failure("no X11 or Wayland display to open the game window on"));
    }
    // Without a display SDL falls back to a driver that shows nothing and
    // would wait for keys forever.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver != "x11" && driver != "wayland") {
        SDL_Quit();
        throw std::runtime_error(
            "no X11 or Wayland display to open the game window on (SDL's video driver is \"" +
            std::string(driver) + "\")");
    }
    // X11 gives the window a surface of its own; SDL's default texture
    // framebuffer would load an OpenGL renderer (in software without a GPU)
    // for a 640 x 480 picture of text. Wayland has only the latter.
    if (driver == "x11") {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        watch_x11_events();
    }
    window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                               SDL_WINDOW_HIDDEN);
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    wake_event_ = SDL_RegisterEvents(1);
    if (!window_ || !canvas_ || wake_event_ == static_cast<std::uint32_t>(-1)) {
        const std::string message = sdl_failure("cannot open the game window");
        if (canvas_) SDL_FreeSurface(canvas_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        throw std::runtime_error(message);
    }
    SDL_StartTextInput();
}

SdlConsole::~SdlConsole() {
    SDL_StopTextInput();
    SDL_FreeSurface(canvas_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlConsole::wake_window() {
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
}

// A fast series changes the screen thousands of times a second: one wake
// event stands for all changes until the window has drawn them.
void SdlConsole::screen_changed() {
    if (!change_pending_.exchange(true)) wake_window();
}

int SdlConsole::run(const std::function<void(Console&)>& program, ProcessEnding& ending) {
    finish_before_x11_exit(ending);
    const SignalWatch signals(*this);
    std::atomic<bool> ended = false;
    std::string failure;
    bool finished = false;
    std::thread worker([&] {
        try {
            program(*this);
        } catch (const WindowClosed&) {
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "unexpected failure";
        }
        // On this thread, so that the window stays drawn while it waits.
        finished = ending.finish();
        ended = true;
        wake_window();
    });

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto blink_on = [start](Clock::time_point t) { return (t - start) / kBlinkPeriod % 2 == 0; };
    const auto redraw_wanted = [&](Clock::time_point t) {
        return stale_ || change_pending_ || (frame_.awaiting_input && blink_on(t) != cursor_painted_);
    };
    auto next_frame = start;
    while (!ended && !closed()) {
        // Asleep until an event, the frame that a change waits for, or the
        // cursor's next blink.
        const auto now = Clock::now();
        auto wake_at = Clock::time_point::max();
        if (redraw_wanted(now)) {
            wake_at = std::max(now, next_frame);
        } else if (frame_.awaiting_input) {
            wake_at = start + ((now - start) / kBlinkPeriod + 1) * kBlinkPeriod;
        }
        int timeout = -1;  // no end
        if (wake_at != Clock::time_point::max()) {
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wake_at - now).count());
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout)) {
            handle(event);
            while (SDL_PollEvent(&event)) handle(event);
        }
        serve_request();
        const auto after = Clock::now();
        if (after >= next_frame && redraw_wanted(after)) {
            change_pending_ = false;  // before the copy, so that no later change goes unseen
            draw(blink_on(after));
            next_frame = after + kFramePeriod;
        }
    }

    if (!ended) {
        SDL_HideWindow(window_);
        const auto deadline = Clock::now() + kCloseGrace;
        while (!ended && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!ended) {
            // The program thread is counting a busy pause, or waits for the
            // end's work: end it with the process, but never before that
            // work nor in the middle of a file write.
            ending.exit_process(0);
        }
    }
    worker.join();
    if (!failure.empty()) {
        std::fprintf(stderr, "vortelan: %s\n", failure.c_str());
        return 1;
    }
    return finished ? 0 : 1;
}

void SdlConsole::handle(const SDL_Event& event) {
    if (x11_window_destroyed(event, window_)) close();
    switch (event.type) {
        case SDL_QUIT:
            close();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) close();
            stale_ = true;
            break;
        case SDL_TEXTINPUT:
            for (const char* c = event.text.text; *c != '\0'; ++c) {
                if (*c >= kFirstPrintable && *c <= kLastPrintable) push_key(*c);
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            if (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER || key.sym == SDLK_RETURN2) {
                push_key(kEnterKey);
            } else if (key.sym == SDLK_BACKSPACE) {
                push_key(kBackspaceKey);
            } else if (!is_modifier(key.scancode) && !comes_as_text(key)) {
                push_key(kOtherKey);
            }
            break;
        }
        default:
            break;
    }
}

void SdlConsole::serve_request() {
    const auto request = pending_request();
    if (!request) return;
    switch (*request) {
        case WindowRequest::hide:
            SDL_HideWindow(window_);
            break;
        case WindowRequest::show:
            SDL_ShowWindow(window_);
            break;
        case WindowRequest::set_mode:
            SDL_SetWindowSize(window_, kWidth, kHeight);
            break;
        case WindowRequest::centre:
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            break;
    }
    stale_ = true;
    finish_request();
}

void SdlConsole::draw(bool blink_on) {
    const bool changed = refresh(frame_);
    const bool cursor_shown = frame_.awaiting_input && blink_on;
    if (!changed && !stale_ && cursor_shown == cursor_painted_) return;
    paint(frame_, cursor_shown);
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr) return;  // tried again at the next frame
    if (SDL_BlitSurface(canvas_, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(window_) == 0) {
        stale_ = false;
    }
}

void SdlConsole::paint(const Frame& frame, bool cursor_shown) {
    auto* pixels = static_cast<std::uint32_t*>(canvas_->pixels);
    const auto pitch = static_cast<std::size_t>(canvas_->pitch) / sizeof(std::uint32_t);
    for (int r = 0; r < TextScreen::kRows; ++r) {
        for (int c = 0; c < TextScreen::kColumns; ++c) {
            const Glyph& glyph = glyph_of(frame.screen.at(r + 1, c + 1));
            for (int y = 0; y < kGlyphHeight; ++y) {
                std::uint32_t* line = pixels + static_cast<std::size_t>(r * kGlyphHeight + y) * pitch +
                                      static_cast<std::size_t>(c * kGlyphWidth);
                for (int x = 0; x < kGlyphWidth; ++x) line[x] = (glyph[y] & (0x80 >> x)) ? kWhite : kBlack;
            }
        }
    }
    cursor_painted_ = cursor_shown;
    const int row = frame.screen.cursor_row();
    const int column = frame.screen.cursor_column();
    if (!cursor_shown || column > TextScreen::kColumns) return;
    for (int y = kGlyphHeight - 2; y < kGlyphHeight; ++y) {
        std::uint32_t* line = pixels + static_cast<std::size_t>((row - 1) * kGlyphHeight + y) * pitch +
                              static_cast<std::size_t>((column - 1) * kGlyphWidth);
        std::fill_n(line, kGlyphWidth, kWhite);
    }
}

}  // namespace vortelan
