/*
 * Opens a stored message, lets one of two managers print it by body type, and gives its own open
 * back. The HTML manager opens the message again for itself and may still be loading the page when
 * Print returns, so its page files are only collected here and removed by the destructor.
 */
#include "maildoc/display/CMessagePrinter.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/CHTMLPrintMgr.h"
#include "maildoc/display/CRichEditPrintMgr.h"
#include "maileng/CMessageMgr.h"

#include <QFile>

CMessagePrinter::~CMessagePrinter()
{
    // The files go before the managers: the HTML manager's destructor closes the messages whose
    // folders hold these pages.
    for (const QString& name : std::as_const(m_tempFiles))
        QFile::remove(name);
    Destroy();
}

void CMessagePrinter::Create(QWidget* parent)
{
    // Each QPointer turns null when a parent deletes its widget, so repeated calls make only what
    // is gone.
    if (!m_html) {
        m_html = new CHTMLPrintMgr(parent);
        m_html->setObjectName(QStringLiteral("MailBox_PrintMgr_WB"));
        m_html->setProperty("controlId", CHTMLPrintMgr::kControlId);
        m_html->hide();
    }
    if (!m_richEdit) {
        m_richEdit = new CRichEditPrintMgr(parent);
        m_richEdit->setProperty("controlId", CRichEditPrintMgr::kControlId);
        m_richEdit->hide();
    }
}

CHTMLPrintMgr* CMessagePrinter::GetHTMLPrintMgr() const
{
    return m_html.data();
}
CRichEditPrintMgr* CMessagePrinter::GetRichEditPrintMgr() const
{
    return m_richEdit.data();
}

void CMessagePrinter::Destroy()
{
    delete m_html.data();
    delete m_richEdit.data();
}

bool CMessagePrinter::Print(FolderID folder, MessageID message)
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return false;
    std::string path;
    if (!mgr->OpenMessage(folder, message, path))
        return false;
    Create(nullptr);
    // The result is kept so that the close below runs after a failed print too.
    const bool result = mgr->GetMessageBodyType(folder, message) == 1
                            ? m_html->Print(folder, message, *this)
                            : m_richEdit->Print(folder, message, *this);
    // Closing only gives back the open copy; false means it was not open: nothing to undo.
    (void)mgr->CloseMessage(folder, message);
    return result;
}
