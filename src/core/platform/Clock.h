#pragma once

// The clock: the current time as a Date, and its split into local calendar fields. Injectable
// so that tests can fix "now" and the time zone.

#include <cstdint>
#include <memory>

#include "core/util/CivilDate.h"
#include "core/value/Value.h"

namespace quillet {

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

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    // `d` in the user's current calendar and time zone.
    virtual DateComponents localComponents(Date d) const = 0;

    // The process's clock: the system clock unless one was installed (tests).
    static const Clock& current();
    static void setCurrent(std::shared_ptr<const Clock> clock);
};

// The system's time and local time zone (TZ, /etc/localtime).
class SystemClock : public Clock {
  public:
    Date now() const override;
    DateComponents localComponents(Date d) const override;
};

// A clock that stands still until told otherwise, in a fixed time zone.
class FixedClock : public Clock {
  public:
    explicit FixedClock(Date now = {}, std::int64_t utcOffsetSeconds = 0)
        : now_(now), offset_(utcOffsetSeconds) {}
    // The clock at the given local fields.
    static std::shared_ptr<FixedClock> atLocal(const DateComponents& c, std::int64_t utcOffsetSeconds = 0);

    Date now() const override { return now_; }
    DateComponents localComponents(Date d) const override { return componentsOfDate(d, offset_); }
    void set(Date d) { now_ = d; }
    void advance(double seconds) { now_.seconds += seconds; }

  private:
    Date now_;
    std::int64_t offset_;
};

}  // namespace quillet
