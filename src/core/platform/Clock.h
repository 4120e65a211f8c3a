#pragma once

// The clock: the current time as a Date, and its split into local calendar fields. Injectable
// so that tests can fix "now" and the time zone.

#include <cstdint>
#include <memory>

#include "core/util/CivilDate.h"
#include "core/value/Value.h"

namespace quillet {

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
