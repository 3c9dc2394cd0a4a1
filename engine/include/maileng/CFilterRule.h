#pragma once
// One filter rule: name, state, the all/any flag, the stop flag, ordered conditions, one action.
// A value type: copies are deep (the editor keeps its own copy of every rule).

#include "maileng/CFilterAction.h"
#include "maileng/CFilterCondition.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum EFilterRuleState : std::uint32_t
{
    FRS_DISABLED = 0,
    FRS_ENABLED = 1,
    FRS_NEEDS_FOLDER = 2, // its move or copy folder no longer exists; never applied
};

class CFilterRule
{
public:
    // A new rule: empty name, enabled, all conditions must be true, stop if action taken, no
    // conditions, action "nothing".
    CFilterRule() = default;
    CFilterRule(const CFilterRule&) = default;
    CFilterRule& operator=(const CFilterRule&) = default;

    const std::string& GetRuleName() const { return m_name; }
    void SetRuleName(std::string name) { m_name = std::move(name); }
    std::uint32_t GetState() const { return m_state; }
    void SetState(std::uint32_t state) { m_state = state; }
    [[nodiscard]] bool AllConditionsMustBeTrue() const { return m_allTrue; }
    void SetAllConditionsMustBeTrue(bool all) { m_allTrue = all; }
    [[nodiscard]] bool StopIfActionTaken() const { return m_stop; }
    void SetStopIfActionTaken(bool stop) { m_stop = stop; }
    const CFilterAction& GetAction() const { return m_action; }
    void SetAction(const CFilterAction& action) { m_action = action; }

    // Iteration in the style of a position list: 0 is the end.
    //   for (auto pos = rule.GetFirstConditionPosition(); pos;) { const auto& c = rule.GetNextCondition(pos);
    //   }
    std::size_t GetFirstConditionPosition() const { return m_conditions.empty() ? 0 : 1; }
    // pos must be a position returned by the calls above (not 0); it moves to the next one.
    const CFilterCondition& GetNextCondition(std::size_t& pos) const;
    const std::vector<CFilterCondition>& GetConditions() const { return m_conditions; }
    void AddCondition(const CFilterCondition& condition) { m_conditions.push_back(condition); }
    void RemoveAllConditions() { m_conditions.clear(); }

    // The built-in junk rules (first condition of type 1 or 2) may only be switched on and off.
    [[nodiscard]] bool IsJunkRule() const;
    [[nodiscard]] bool MayBeEdited() const { return !IsJunkRule(); }
    [[nodiscard]] bool MayBeDeleted() const { return !IsJunkRule(); }

    bool operator==(const CFilterRule&) const = default;

private:
    std::string m_name;
    std::uint32_t m_state = FRS_ENABLED;
    bool m_allTrue = true;
    bool m_stop = true;
    std::vector<CFilterCondition> m_conditions;
    CFilterAction m_action;
};
