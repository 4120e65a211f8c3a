#pragma once

// Calendar arithmetic in the proleptic Gregorian calendar, and the ISO 8601 form of a date that
// the command-line tool prints.

#include <cstdint>
#include <optional>
#include <string>

#include "core/value/Value.h"

namespace quillet {

// Seconds between 1970-01-01 and 2001-01-01, UTC.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

// Days since 1970-01-01 of a civil date (month 1 to 12), and back (Howard Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
void civilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day);

// Whole seconds since 1970-01-01 UTC, rounded toward the past and clamped so that day arithmetic
// cannot overflow.
std::int64_t unixSecondsOfDate(Date date);

// Milliseconds since 1970-01-01 UTC, rounded toward the past: the one conversion of a stored date
// for the clocks and calendars that count from 1970. None for a date too far out (as below).
std::optional<std::int64_t> unixMillisecondsOfDate(Date date);

// "2024-03-07T10:00:00.000Z": UTC with milliseconds, rounded toward the past; none for a date too
// far out to print (more than about three million years from 2001).
std::optional<std::string> isoDateWithMilliseconds(Date date);

// Fields of a date in some time zone (proleptic Gregorian calendar).
struct DateComponents {
    std::int64_t year = 2001;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;   // 0 to 23
    int minute = 0;
    int second = 0;
    bool operator==(const DateComponents&) const = default;
};

// The fields of `d` at the given offset from UTC (seconds east), and back. The fraction of a
// second is dropped when splitting (rounded toward the past).
DateComponents componentsOfDate(Date d, std::int64_t utcOffsetSeconds);
Date dateFromComponents(const DateComponents& c, std::int64_t utcOffsetSeconds);

}  // namespace quillet
