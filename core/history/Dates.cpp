/*
 * Turns the text of a date option into seconds since 1970. parseDate trims the text and sends it
 * down one of three paths: "@" and a count of seconds, a calendar date that calendarDate reads
 * field by field with the digits and take helpers, or the words of relativeDate, counted back from
 * the given now. A calendar time without a zone goes through the C library's local time zone by
 * mktime. One with Z or an offset goes through secondsOfUtc, which needs no time zone.
 */
#include "core/history/Dates.h"

#include <cctype>
#include <charconv>
#include <ctime>
#include <string>

namespace counting {

namespace {

bool leapYear(int y)
{
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; calendarDate checks the month before it asks.
    return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Reads exactly n digits.
bool digits(std::string_view &s, std::size_t n, int &value)
{
    // On failure s keeps its prefix, so nothing is consumed, though value may hold some of the
    // digits read.
    if (s.size() < n)
        return false;
    value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
        value = value * 10 + (s[i] - '0');
    }
    s.remove_prefix(n);
    return true;
}

bool take(std::string_view &s, char c)
{
    if (s.empty() || s.front() != c)
        return false;
    s.remove_prefix(1);
    return true;
}

// A local calendar time as seconds, through the C library's time zone.
std::optional<std::int64_t> localSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime's error value -1 is also the real second just before 1970 UTC, so a -1 on the local
    // date 1969-12-31 is taken as that second and not as a failure.
    if (t == std::time_t(-1) && !(year == 1969 && month == 12 && day == 31))
        return std::nullopt;
    return std::int64_t(t);
}

std::optional<std::int64_t> calendarDate(std::string_view s)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(s, 4, year) || !take(s, '-') || !digits(s, 2, month) || !take(s, '-') || !digits(s, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    // The time is optional, so a date alone stands for midnight.
    if (!s.empty() && (s.front() == 'T' || s.front() == ' ')) {
        s.remove_prefix(1);
        if (!digits(s, 2, hour) || !take(s, ':') || !digits(s, 2, minute))
            return std::nullopt;
        if (take(s, ':') && !digits(s, 2, second))
            return std::nullopt;
        // A second of 60 is let through for a leap second.
        if (hour > 23 || minute > 59 || second > 60)
            return std::nullopt;
    }
    if (s.empty())
        return localSeconds(year, month, day, hour, minute, second);
    if (s == "Z")
        return secondsOfUtc(year, month, day, hour, minute, second);
    // One space may come between the time and the offset, as in "14:30 +02:00".
    take(s, ' ');
    const char sign = s.empty() ? '\0' : s.front();
    if (sign != '+' && sign != '-')
        return std::nullopt;
    s.remove_prefix(1);
    int zoneHours = 0, zoneMinutes = 0;
    if (!digits(s, 2, zoneHours))
        return std::nullopt;
    // The minutes and their colon are optional: "+05:30" and "+0530" both give 5 h 30 min, "+05"
    // gives 5 h.
    if (!s.empty()) {
        take(s, ':');
        if (!digits(s, 2, zoneMinutes) || !s.empty())
            return std::nullopt;
    }
    if (zoneHours > 14 || zoneMinutes > 59)
        return std::nullopt;
    // For "+02:00" the offset is 7200 and is subtracted, because that clock runs ahead of UTC:
    // 14:30+02:00 is 12:30 UTC.
    const std::int64_t offset = (std::int64_t(zoneHours) * 3600 + zoneMinutes * 60) * (sign == '+' ? 1 : -1);
    return secondsOfUtc(year, month, day, hour, minute, second) - offset;
}

std::optional<std::int64_t> relativeDate(std::string_view s, std::int64_t now)
{
    std::string words;
    // Dots become spaces and letters lower case, so "2.Days.Ago" reads as "2 days ago".
    for (const char c : s)
        words += c == '.' ? ' ' : char(std::tolower(static_cast<unsigned char>(c)));
    if (words == "now")
        return now;
    if (words == "yesterday")
        return now - 86400;
    std::int64_t n = 0;
    // from_chars stops at the first character that is not a digit; end points at the rest, the
    // unit words.
    const auto [end, ec] = std::from_chars(words.data(), words.data() + words.size(), n);
    if (ec != std::errc() || n < 0 || n > 100000)
        return std::nullopt;
    std::string unit(end, static_cast<const char *>(words.data() + words.size()));
    const auto strip = [&](std::string_view affix, bool front) {
        if (front ? unit.rfind(affix, 0) == 0 : unit.size() >= affix.size() && unit.compare(unit.size() - affix.size(), affix.size(), affix) == 0) {
            unit = front ? unit.substr(affix.size()) : unit.substr(0, unit.size() - affix.size());
            return true;
        }
        return false;
    };
    // For "2 days ago" the rest " days ago" loses its leading space, must end in " ago" ("days"),
    // and with n not 1 drops the plural s ("day"). With n 1 the s stays, so "1 days ago" matches
    // no unit.
    strip(" ", true);
    if (!strip(" ago", false))
        return std::nullopt;
    if (n != 1)
        strip("s", false);
    static constexpr struct {
        std::string_view name;
        std::int64_t seconds;
    } kUnits[] = {{"second", 1}, {"minute", 60}, {"hour", 3600}, {"day", 86400}, {"week", 7 * 86400}};
    for (const auto &u : kUnits) {
        if (unit == u.name)
            return now - n * u.seconds;
    }
    // Months and years differ in length, so they are counted back on the local calendar. mktime
    // normalises the fields: February minus 3 months is November of the year before, and a day
    // past the month's end rolls into the next month.
    if (unit == "month" || unit == "year") {
        const std::time_t t = std::time_t(now);
        std::tm tm{};
#if defined(_WIN32)
        if (localtime_s(&tm, &t) != 0)
            return std::nullopt;
#else
        if (!localtime_r(&t, &tm))
            return std::nullopt;
#endif
        if (unit == "month")
            tm.tm_mon -= int(n);
        else
            tm.tm_year -= int(n);
        tm.tm_isdst = -1;
        const std::time_t back = std::mktime(&tm);
        if (back == std::time_t(-1))
            return std::nullopt;
        return std::int64_t(back);
    }
    return std::nullopt;
}

} // namespace

std::int64_t secondsOfUtc(int year, int month, int day, int hour, int minute, int second)
{
    // Days from 1970-01-01 in the proleptic Gregorian calendar.
    const int y = year - (month <= 2 ? 1 : 0);
    // Years are split into eras of 400 years of 146097 days each; the "- 399" makes the division
    // round down for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // The year is taken from March, so that February and its leap day come last. doy is the day
    // counted from 1 March, for example 306 for 1 January.
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 is
    // 719468, so days is 0.
    const std::int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<std::int64_t> parseDate(std::string_view text, std::int64_t now)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    // After "@" the whole rest must be one signed number; "@" alone or "@12x" is refused.
    if (text.front() == '@') {
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size() || text.size() == 1)
            return std::nullopt;
        return n;
    }
    // The calendar form is told by a digit first and a '-' at index 4; any other text is tried as
    // words.
    if (text.size() >= 10 && std::isdigit(static_cast<unsigned char>(text[0])) && text[4] == '-')
        return calendarDate(text);
    return relativeDate(text, now);
}

} // namespace counting
