#pragma once
// The filter editor as a modal dialog on a working copy of the rules, for the windows whose Edit
// Filters command opens it. The filter editor defines it; until it exists a weak default stands
// in that shows nothing and answers false ("no editor"), so the rules are not saved back.
// Otherwise it answers true whatever the user chose: the editor's copy is then stored.

class CFilterRules;
class QWidget;

bool EditFilterRulesModal(QWidget* parent, CFilterRules* rules);
