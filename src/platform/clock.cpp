#include "platform/clock.hpp"

#include <cmath>
#include <ctime>

namespace vortelan {

namespace {
constexpr double kTicksPerSecond = 18.2;
}

double seconds_since_midnight(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const auto whole = floor<seconds>(now);
    const std::time_t t = system_clock::to_time_t(whole);
    std::tm local{};
    localtime_r(&t, &local);
    const double seconds =
        local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + duration<double>(now - whole).count();
    return std::floor(seconds * kTicksPerSecond) / kTicksPerSecond;
}

}  // namespace vortelan
