#pragma once
// Opening an attachment of a stored message through a temporary copy in its associated viewer,
// and saving it where the user chooses. Shared by the preview pane's header bar and the read
// window. User-interface thread.

#include <QString>
#include <functional>

class CAttachmentInfo;
class QWidget;

namespace AttachmentActions {
enum class ELaunchResult
{
    Started,       // a viewer took the file (it may keep it open for long)
    NoApplication, // nothing is associated with the file's type
    Failed,        // the viewer could not be started
};
// Starts the associated viewer on file with directory as its working directory.
using Launcher = std::function<ELaunchResult(const QString& file, const QString& directory)>;

// The system's way: xdg-mime says whether a program is associated with the type, xdg-open starts
// it. Files that would run as programs (executables, scripts, desktop launchers) are never handed
// over: they count as having no application, so the user is offered to save them instead.
ELaunchResult LaunchWithSystem(const QString& file, const QString& directory);
// Tests replace the launcher; an empty function restores the system's.
void SetLauncher(Launcher launcher);

// A temporary copy, then the viewer. A copy that cannot be made ends it silently. When the viewer
// started, the copy is deleted at the component's next start (the viewer may still hold it);
// otherwise it is deleted at once and the user is asked (7657 no application, 7658 other failures)
// whether to save the attachment instead, which SaveAttachment does with saveFolder.
void OpenAttachment(const CAttachmentInfo& attachment, QWidget* parent, QString* saveFolder = nullptr);

enum class ESaveResult
{
    Saved,
    Cancelled,
    Failed, // the user was told (7971)
};
// "Save Attachment As" with the attachment's name proposed, in *saveFolder when given (else the
// documents folder); the folder the chooser showed last goes back to *saveFolder, also on Cancel.
// A save that fails is reported.
ESaveResult SaveAttachment(const CAttachmentInfo& attachment, QWidget* parent, QString* saveFolder = nullptr);
} // namespace AttachmentActions
