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

// Milliseconds since 1970-01-01 UTC, rounded toward the past: the one conversion of a stored date
// for the clocks and calendars that count from 1970. None for a date too far out (as below).
std::optional<std::int64_t> unixMillisecondsOfDate(Date date);

// "2024-03-07T10:00:00.000Z": UTC with milliseconds, rounded toward the past; none for a date too
// far out to print (more than about three million years from 2001).
std::optional<std::string> isoDateWithMilliseconds(Date date);

}  // namespace quillet
