#pragma once
// The Edit Filters command of the mailbox and read windows: the filter editor as a modal dialog on
// a working copy of the profile's rules, the copy stored when the editor closes.

class CFilterRules;
class QWidget;

// The editor on the given working copy. False (nothing shown) without rules; otherwise true
// whatever the user chose: the editor's copy holds the rules to store.
bool EditFilterRulesModal(QWidget* parent, CFilterRules* rules);

// Opens the profile's rules in the editor and stores the edited copy. Nothing is shown when no
// profile is open. A save that fails (a full disk, the rules held by another process) is reported
// with Retry, which stores the same edits again, and Cancel, which gives them up; the rules in
// effect stay as they were until a save succeeds. True when the edits were stored.
bool EditAndSaveFilterRules(QWidget* parent);
