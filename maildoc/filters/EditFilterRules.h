#pragma once
// The filter editor as a modal dialog on a working copy of the rules, for the windows whose Edit
// Filters command opens it. False (nothing shown) without rules; otherwise true whatever the user
// chose: the editor's copy is then stored.

class CFilterRules;
class QWidget;

bool EditFilterRulesModal(QWidget* parent, CFilterRules* rules);
