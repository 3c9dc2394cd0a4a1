#pragma once
// The file a message is saved to as text: the "Save Message As" chooser (text files, in the
// user's documents folder), with ".txt" added to a name typed without an extension. Empty when
// the user cancelled. User-interface thread.

#include <QString>

class QWidget;

QString ChooseMessageTextFile(QWidget* parent);
