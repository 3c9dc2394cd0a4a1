#pragma once
// The write window's spelling check of its body: the modal "Check Spelling" dialog over the one
// text. False when the check did not reach the end (Cancel, Escape, closing, or no dictionary);
// problemFound tells whether any problem was shown.
// User-interface thread.

class QTextEdit;
class QWidget;

bool RunSpellCheckDialog(QTextEdit* body, QWidget* parent, bool& problemFound);
