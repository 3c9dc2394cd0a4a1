#pragma once
// Saving a message as a text file: the "Save Message As" chooser (text files, in the user's
// documents folder, ".txt" added to a name chosen without one before the chooser asks whether to
// replace an existing file), and the save itself, which says so when it fails. User-interface
// thread.

#include "maileng/Types.h"

#include <QString>

class QWidget;

// The file chosen; empty when the user cancelled.
QString ChooseMessageTextFile(QWidget* parent);
// Writes the stored message to path as text (CMessageMgr::SaveMessageAsText); a failure is shown
// to the user (7973). False when it failed.
bool WriteMessageTextFile(QWidget* parent, FolderID folder, MessageID message, const QString& path);
