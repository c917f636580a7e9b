#pragma once
// The history's step log "step_log_adv.txt" in the temporary folder: a
// trace for support work, opened, written and closed at every line.  A
// failed write is ignored by the callers: the log never stops an edit.
#include <cstdint>
#include <string>
#include <string_view>

#include "audioeditor/CAudioSeg.h"

namespace audioeditor {

inline constexpr size_t kStepLogKeep = 32768;

std::string StepLogPath();
// Cuts a log longer than kStepLogKeep to its tail from 1-based character
// (length - kStepLogKeep) on, then appends the begin and header lines.
bool StartStepLog(const std::string& path);
// The thirteen tab-separated fields of one entry.
std::string StepLogLine(int32_t gid, std::string_view text, const CAudioSeg& seg);
bool AppendStepLog(const std::string& path, std::string_view line);
bool EndStepLog(const std::string& path);

}  // namespace audioeditor
