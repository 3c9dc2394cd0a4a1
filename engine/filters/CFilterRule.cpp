#include "maileng/CFilterRule.h"

const CFilterCondition& CFilterRule::GetNextCondition(std::size_t& pos) const
{
    // Positions are 1-based indices so that 0 can mean "end"; a stale position is clamped
    // rather than read out of range.
    static const CFilterCondition none;
    if (pos == 0 || pos > m_conditions.size()) {
        pos = 0;
        return none;
    }
    const CFilterCondition& c = m_conditions[pos - 1];
    pos = pos < m_conditions.size() ? pos + 1 : 0;
    return c;
}

bool CFilterRule::IsJunkRule() const
{
    if (m_conditions.empty())
        return false;
    const std::uint32_t type = m_conditions.front().GetType();
    return type == FT_STANDARD_JUNK || type == FT_AGGRESSIVE_JUNK;
}
