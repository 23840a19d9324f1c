#include "platform/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vortelan {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// Local seconds since midnight as the clock shows them: whole ticks of 1/18.2 s.
double in_ticks(double local_seconds) { return std::floor(local_seconds * 18.2) / 18.2; }

TimePoint at_utc(std::int64_t seconds) { return TimePoint(std::chrono::seconds(seconds)); }

// Sets TZ for one test and puts the process's own setting back afterwards.
class TimeZone : public testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    static void use(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

struct Change {
    const char* tz;
    std::int64_t utc;  // the first second of the new day or offset
    double before;     // local whole seconds of the second before it
    double after;      // and of the second itself
};

// Across local midnight and changes of the offset from UTC, one clock read
// many times in a row shows what a fresh breakdown of each moment shows.
TEST_F(TimeZone, ReadingsMatchAFreshBreakdownAcrossMidnightAndOffsetChanges) {
    const Change changes[] = {
        {"EST5EDT,M3.2.0,M11.1.0", 1710046800, 86399, 0},     // midnight
        {"EST5EDT,M3.2.0,M11.1.0", 1710054000, 7199, 10800},  // 02:00 EST becomes 03:00 EDT
        {"EST5EDT,M3.2.0,M11.1.0", 1730613600, 7199, 3600},   // 02:00 EDT becomes 01:00 EST
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711839600, 86399, 0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711846800, 7199, 10800},
        {"LMT-0:09:21", 1710028239, 86399, 0},                                 // midnight off the UTC minute
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 1712415600, 7199, 5400},      // half an hour back
        {"AAA-1BBB,M3.5.0/2:00:30,M10.5.0/3:00:30", 1711846830, 7229, 10830},  // mid-minute
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(testing::Message() << change.tz << " at " << change.utc);
        use(change.tz);
        const TimePoint moment = at_utc(change.utc);
        TimeOfDayClock clock;
        EXPECT_EQ(clock.seconds_since_midnight(moment - 1s), in_ticks(change.before));
        EXPECT_EQ(clock.seconds_since_midnight(moment - 1s + 990ms), in_ticks(change.before + 0.99));
        EXPECT_EQ(clock.seconds_since_midnight(moment), in_ticks(change.after));
        EXPECT_EQ(clock.seconds_since_midnight(moment + 60ms), in_ticks(change.after + 0.06));
        for (TimePoint t = moment - 3s; t < moment + 3s; t += 7ms) {
            ASSERT_EQ(clock.seconds_since_midnight(t), seconds_since_midnight(t)) << (t - moment).count();
        }
        // The clock set back, a day on, a minute on, the same moment twice.
        for (auto step : {-3600s, 86400s, 60s, 0s, -86460s}) {
            const TimePoint t = moment + step + 123ms;
            EXPECT_EQ(clock.seconds_since_midnight(t), seconds_since_midnight(t)) << step.count();
            EXPECT_EQ(clock.seconds_since_midnight(t), seconds_since_midnight(t)) << step.count();
        }
    }
}

// The coarse clock reads the time of the last kernel tick: never ahead of the
// exact clock, and behind it by less than one step of 1/18.2 s.
TEST(TimeOfDayClock, NowFollowsTheRealClock) {
    TimeOfDayClock clock;
    for (int i = 0; i < 50; ++i) {
        const double before = seconds_since_midnight(std::chrono::system_clock::now());
        const double now = clock.now();
        const double after = seconds_since_midnight(std::chrono::system_clock::now());
        if (after < before) continue;  // midnight passed
        EXPECT_LE(now, after);
        EXPECT_GE(now, before - 1 / 18.2 - 1e-9);
        EXPECT_EQ(now, in_ticks(now + 1e-9));
    }
}

}  // namespace
}  // namespace vortelan
