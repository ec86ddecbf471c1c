// The local time through the C library, which reads the zone from TZ or
// the system's setting.
#include "platform/clock.h"

#include <time.h>

#include <cstdio>

namespace nivelo {

std::int64_t CurrentTime() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string LocalTimeText(std::int64_t time) {
  // Whole seconds rounded down, so that a time before 1970 keeps a
  // fraction between 0 and 1.
  std::int64_t seconds = time / 1000000000;
  std::int64_t fraction = time % 1000000000;
  if (fraction < 0) {
    fraction += 1000000000;
    --seconds;
  }
  time_t clock = static_cast<time_t>(seconds);
  tzset();
  struct tm local {};
  if (localtime_r(&clock, &local) == nullptr) return "1970-01-01 00:00:00.000000000 +0000";
  char date[32], zone[8];
  strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  strftime(zone, sizeof zone, "%z", &local);
  char text[64];
  std::snprintf(text, sizeof text, "%s.%09lld %s", date, static_cast<long long>(fraction), zone);
  return text;
}

}  // namespace nivelo
