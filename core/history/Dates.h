#pragma once
// The dates --since and --until take, read strictly: a value that is not
// one of these forms is refused rather than read as "now" (as git would).
//
//   2026-03-01                      midnight, local time
//   2026-03-01 14:30[:15]           local time ('T' may stand for the space)
//   2026-03-01T14:30:15+02:00       with a zone: Z, +HH:MM, +HHMM or +HH
//   @1767225600                     seconds since 1970
//   3 weeks ago, 2.days.ago         seconds, minutes, hours, days, weeks, months, years
//   now, yesterday

#include <cstdint>
#include <optional>
#include <string_view>

namespace counting {

// Seconds since 1970, or nothing when text is no date of these forms.
std::optional<std::int64_t> parseDate(std::string_view text, std::int64_t now);

// Seconds since 1970 of a UTC calendar time (no range checks).
std::int64_t secondsOfUtc(int year, int month, int day, int hour, int minute, int second);

} // namespace counting
