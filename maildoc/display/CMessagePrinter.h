#pragma once
// Prints a stored message: an HTML body through a hidden web view that loads a page of a header
// table and the message's HTML, any other body through a hidden text document laid out in pages.
// Each window that prints owns one. The page files it makes are deleted when it goes, since the
// web view prints after Print has returned. User-interface thread.

#include "maileng/Types.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class CHTMLPrintMgr;
class CRichEditPrintMgr;
class QWidget;

class CMessagePrinter
{
public:
    CMessagePrinter() = default;
    CMessagePrinter(const CMessagePrinter&) = delete;
    CMessagePrinter& operator=(const CMessagePrinter&) = delete;
    // Deletes the page files (failures are ignored) and destroys the two managers.
    ~CMessagePrinter();

    // Makes the two hidden managers as children of the owner; call when the owner is created.
    void Create(QWidget* parent);
    // Destroys them; call when the owner is destroyed. Print makes them again (without a parent).
    void Destroy();

    // False when the message cannot be opened, the HTML page cannot be made, or the record cannot
    // be had; nothing is shown to the user then. An HTML print goes on after this returns: the print
    // dialog comes up when the page has loaded. Cancelling either dialog is not a failure.
    bool Print(FolderID folder, MessageID message);

    void AddTempFile(const QString& name) { m_tempFiles << name; }
    const QStringList& GetTempFiles() const { return m_tempFiles; }
    // Null before Create and after Destroy.
    CHTMLPrintMgr* GetHTMLPrintMgr() const;
    CRichEditPrintMgr* GetRichEditPrintMgr() const;

private:
    QPointer<CHTMLPrintMgr> m_html;
    QPointer<CRichEditPrintMgr> m_richEdit;
    QStringList m_tempFiles;
};
