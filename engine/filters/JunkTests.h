#pragma once
// The built-in junk tests behind condition types 1 and 2 (the points are documented with
// CFilterRules::Evaluate).

#include "maileng/CFilterRules.h"

#include <string>
#include <string_view>
#include <vector>

namespace junktests {
// The unfolded values of every header called name (without regard to case) in a header block.
std::vector<std::string> HeaderValues(std::string_view headers, std::string_view name);

int Points(const TFilterMessage& msg, bool aggressive);
bool IsJunk(const TFilterMessage& msg, bool aggressive, const CPersonList* addressBook);

inline constexpr int kStandardThreshold = 4;
inline constexpr int kAggressiveThreshold = 2;
} // namespace junktests
