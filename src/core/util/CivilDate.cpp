/*
 * Converts between Date, which counts seconds from 2001, Unix time and calendar fields.
 * daysFromCivil and civilFromDays are the inverse pair at the centre, and the functions that split
 * or join fields go through them. Divisions round toward the past, so a moment before 1970 falls
 * in the right day.
 */
#include "core/util/CivilDate.h"

#include <cmath>
#include <cstdio>

namespace quillet {

// Years are counted from March, which puts the leap day last, and grouped in eras of 400 years or
// 146097 days. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 +
// 135080 - 719468 gives 0.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The three corrections take the leap days out before dividing by 365; otherwise the last days
    // of some years would count as the next year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February end the March-based year, so they belong to the next civil year.
    y += m <= 2;
}

std::optional<std::int64_t> unixMillisecondsOfDate(Date date) {
    // This must come before the cast, since converting NaN or an out-of-range double to an integer
    // is undefined. The limit keeps the result near 1e17, well inside 64 bits.
    if (!std::isfinite(date.seconds) || std::fabs(date.seconds) > 1e14) return std::nullopt;
    return static_cast<std::int64_t>(std::floor((date.seconds + kSecondsFrom1970To2001) * 1000.0));
}

std::optional<std::string> isoDateWithMilliseconds(Date date) {
    const std::optional<std::int64_t> unixMs = unixMillisecondsOfDate(date);
    if (!unixMs) return std::nullopt;
    const std::int64_t ms = *unixMs;
    std::int64_t days = ms / 86400000;
    std::int64_t rest = ms % 86400000;
    // C++ division truncates toward zero. For ms = -1, days is 0 and rest -1; the correction gives
    // day -1 and 86399999, which prints as 1969-12-31T23:59:59.999Z.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    std::int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02lld:%02lld:%02lld.%03lldZ",
                  static_cast<long long>(year), month, day, static_cast<long long>(rest / 3600000),
                  static_cast<long long>(rest / 60000 % 60), static_cast<long long>(rest / 1000 % 60),
                  static_cast<long long>(rest % 1000));
    return std::string(buf);
}

std::int64_t unixSecondsOfDate(Date d) {
    double s = std::floor(d.seconds + kSecondsFrom1970To2001);
    constexpr double kLimit = 1e15;  // about 31 million years
    // Written as a negation so that NaN, for which every comparison is false, also ends at the
    // lower limit.
    if (!(s > -kLimit)) return static_cast<std::int64_t>(-kLimit);
    if (s > kLimit) return static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(s);
}

DateComponents componentsOfDate(Date d, std::int64_t utcOffsetSeconds) {
    std::int64_t s = unixSecondsOfDate(d) + utcOffsetSeconds;
    // Rounds down for negative values: s = -1 gives day -1 and rest 86399, or 23:59:59, while s =
    // -86400 gives day -1 and rest 0.
    std::int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    std::int64_t rest = s - days * 86400;
    DateComponents c;
    civilFromDays(days, c.year, c.month, c.day);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    return c;
}

Date dateFromComponents(const DateComponents& c, std::int64_t utcOffsetSeconds) {
    std::int64_t days = daysFromCivil(c.year, c.month, c.day);
    double s = static_cast<double>(days) * 86400.0 + c.hour * 3600.0 + c.minute * 60.0 + c.second -
               static_cast<double>(utcOffsetSeconds);
    return Date{s - kSecondsFrom1970To2001};
}

}  // namespace quillet
