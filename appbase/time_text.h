#pragma once
// Dates and time texts of the programs' displays and heartbeats.
#include <cstdint>
#include <string>
#include <string_view>

namespace modGlobal {

// "h:mm:ss" of whole seconds; hours not padded.
std::string FormatSeconds(int64_t seconds);
// "h:mm:ss", the seconds as "00.000" when they have a fraction.
std::string SecToRecTimeStr(float seconds);
// Tenths of a second as "h:mm:ss.t" (0:00:06.0, 0:20:34.5).
std::string TenthsToTimeStr(int64_t tenths);
// "h:mm:ss.t" of a single-precision seconds value (1:02:05.4 for 3725.47).
std::string SecToTimeStr(float seconds);

std::string GetTodayStr();  // "yyyy/M/d"
std::string GetTimeStr();   // "hh:mm:ss"
std::string GetNowStr();    // "yyyy/M/d hh:mm:ss"

// The first three digit runs of text as year, month and day, as "yyyy/M/d";
// "" when there are fewer or they form no valid date.
std::string NormalizeDate(std::string_view text);
// From pos (1-based) on, the first run of digits; pos moves to it.  "" and
// pos unchanged when there is none.
std::string GetNextNumber(std::string_view text, int& pos);

}  // namespace modGlobal
