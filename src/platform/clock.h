// The time of day, and a time as the local clock shows it.
#pragma once

#include <cstdint>
#include <string>

namespace nivelo {

/// The time now, in nanoseconds since 1970-01-01 00:00 UTC.
std::int64_t CurrentTime();

/// `time` (nanoseconds since 1970-01-01 00:00 UTC) in the local time zone,
/// as diff -u dates a file: "2024-05-17 09:30:00.123456789 +0200".
std::string LocalTimeText(std::int64_t time);

}  // namespace nivelo
