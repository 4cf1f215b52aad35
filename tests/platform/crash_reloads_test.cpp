#include <gtest/gtest.h>

#include "platform/crash_reloads.h"

namespace velko {
namespace {

using platform::CrashReloads;
using Decision = CrashReloads::Decision;

// Deaths of one window's renderer, seconds after the first, and what each gets.
TEST(CrashReloads, AFewReloadsAMinuteThenOneNoticeUntilTheMinuteHasPassed) {
    struct Death {
        int at_seconds;
        Decision decision;
    };
    const std::vector<Death> deaths = {
        {0, Decision::reload},   {1, Decision::reload},  {2, Decision::reload},
        {3, Decision::give_up},  // the fourth within a minute: told once
        {4, Decision::leave},    {59, Decision::leave},
        {60, Decision::reload},  // the first reload is a minute old: room for one more
        {61, Decision::reload},  {61, Decision::give_up},  // over the budget again after a reload: told again
        {62, Decision::reload},  // the reload at 2 s is a minute old
        {62, Decision::give_up}, {100, Decision::leave},
        {200, Decision::reload}, {201, Decision::reload}, {202, Decision::reload},
        {203, Decision::give_up},
    };
    CrashReloads reloads;
    const auto start = CrashReloads::Clock::time_point{} + std::chrono::hours(1);
    for (const auto& death : deaths) {
        EXPECT_EQ(reloads.renderer_died(start + std::chrono::seconds(death.at_seconds)), death.decision)
            << "at " << death.at_seconds << " s";
    }
}

// Once told, the page is loaded again only when the user asks; dying again within the minute tells again at
// once instead of spending reloads the budget no longer has. A minute on, reloads on their own come back.
TEST(CrashReloads, AReloadTheUserAskedForIsFollowedByANoticeNotByReloadsOnTheirOwn) {
    CrashReloads reloads;
    const auto start = CrashReloads::Clock::time_point{} + std::chrono::hours(1);
    auto died = [&](int at_seconds) { return reloads.renderer_died(start + std::chrono::seconds(at_seconds)); };
    for (int at : {0, 1, 2}) EXPECT_EQ(died(at), Decision::reload) << "at " << at << " s";
    EXPECT_EQ(died(3), Decision::give_up);
    reloads.reloaded_on_request();
    EXPECT_EQ(died(10), Decision::give_up);
    EXPECT_EQ(died(11), Decision::leave);  // nothing was asked since the last notice
    reloads.reloaded_on_request();
    EXPECT_EQ(died(70), Decision::reload);
}

}  // namespace
}  // namespace velko
