#pragma once
// The rows of a message header, in their fixed top-to-bottom order, and what each row shows.

#include <array>
#include <cstdint>

enum EHeaderRow : int
{
    HR_FROM = 0,
    HR_TO = 1,
    HR_CC = 2,
    HR_BCC = 3,
    HR_DATE = 4,
    HR_SUBJECT = 5,
    HR_COUNT = 6,
};

// y of each row in the header, -1 for a row the header does not have.
using THeaderRowPositions = std::array<int, HR_COUNT>;

inline constexpr std::array<std::uint32_t, HR_COUNT> kHeaderRowLabelIds = {7508, 7510, 7512,
                                                                           7514, 7516, 7518};
inline constexpr std::array<std::uint32_t, HR_COUNT> kHeaderRowControlIds = {7013, 7014, 7015,
                                                                             7016, 7017, 7018};
inline constexpr bool IsAddressRow(int row)
{
    return row >= HR_FROM && row <= HR_BCC;
}
