/*
 * Supplies the current time and splits dates into local fields, through one replaceable
 * process-wide clock. Clock::current() creates a SystemClock when slot() is empty, so setting null
 * brings the system clock back. A reference from current() must not be kept across setCurrent().
 */
#include "core/platform/Clock.h"

#include "core/util/CivilDate.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace quillet {

namespace {

std::shared_ptr<const Clock>& slot() {
    static std::shared_ptr<const Clock> clock;
    return clock;
}

}  // namespace

const Clock& Clock::current() {
    auto& s = slot();
    if (!s) s = std::make_shared<SystemClock>();
    return *s;
}

void Clock::setCurrent(std::shared_ptr<const Clock> clock) {
    slot() = std::move(clock);
}

Date SystemClock::now() const {
    using namespace std::chrono;
    auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Date counts from 2001 and the system clock from 1970, hence the subtraction.
    return Date{static_cast<double>(us) / 1e6 - kSecondsFrom1970To2001};
}

DateComponents SystemClock::localComponents(Date d) const {
    std::int64_t s = unixSecondsOfDate(d);
    // Checked before the cast, which could change the value; such dates are split at offset 0
    // instead.
    if (s < std::numeric_limits<std::time_t>::min() || s > std::numeric_limits<std::time_t>::max())
        return componentsOfDate(d, 0);
    std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return componentsOfDate(d, 0);
    DateComponents c;
    // tm counts years from 1900 and months from 0: 124 and 0 mean January 2024.
    c.year = static_cast<std::int64_t>(tm.tm_year) + 1900;
    c.month = tm.tm_mon + 1;
    c.day = tm.tm_mday;
    c.hour = tm.tm_hour;
    c.minute = tm.tm_min;
    c.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second shows as :59
    return c;
}

// One offset serves both directions, building the Date and later splitting it.
std::shared_ptr<FixedClock> FixedClock::atLocal(const DateComponents& c, std::int64_t utcOffsetSeconds) {
    return std::make_shared<FixedClock>(dateFromComponents(c, utcOffsetSeconds), utcOffsetSeconds);
}

}  // namespace quillet
