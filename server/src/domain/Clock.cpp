/*
 * Writes time points as UTC text and reads such text back into time points. Both directions go
 * through std::tm, which counts years from 1900 and months from 0, hence the offsets.
 */
#include "domain/Clock.hpp"

#include <cstdio>
#include <ctime>

namespace kestrun::domain {

std::string isoTimestamp(std::chrono::system_clock::time_point time) {
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis % 1000));
    return text;
}

std::optional<std::chrono::system_clock::time_point> parseIsoTimestamp(const std::string& text) {
    std::tm utc{};
    int millis = 0;
    char zone = 0;
    int consumed = 0;
    // %n stores how many characters were read, so that parsing goes on right behind the seconds;
    // it does not count towards the six fields.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                    &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &consumed) != 6) {
        return std::nullopt;
    }
    const char* rest = text.c_str() + consumed;
    if (*rest == '.') {
        // Digits past the third are skipped and missing ones count as zeros: ".5" gives 500,
        // ".123456" gives 123.
        int digits = 0;
        ++rest;
        while (*rest >= '0' && *rest <= '9') {
            if (digits++ < 3) millis = millis * 10 + (*rest - '0');
            ++rest;
        }
        while (digits++ < 3) millis *= 10;
    }
    zone = *rest;
    if (zone != 'Z' || rest[1] != '\0') return std::nullopt;
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    // timegm takes the fields as UTC; mktime would apply the machine's own time zone.
    std::time_t seconds = timegm(&utc);
    return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(millis);
}

}  // namespace kestrun::domain
