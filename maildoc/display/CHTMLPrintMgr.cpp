#include "CHTMLPrintMgr.h"

#include "CMessagePrinter.h"
#include "CSimplePrintDialog.h"
#include "MailDocGlobals.h"
#include "PrintHeader.h"

#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTimer>

CHTMLPrintMgr::CHTMLPrintMgr(QWidget* parent) : CHTMLBodyDisplay(nullptr, parent)
{
    connect(page(), &QWebEnginePage::loadFinished, this, &CHTMLPrintMgr::OnLoadFinished);
    connect(this, &QWebEngineView::printFinished, this, [this](bool) { OnPrintFinished(); });
}

CHTMLPrintMgr::~CHTMLPrintMgr() { ReleaseMessage(); }

void CHTMLPrintMgr::HoldMessage(FolderID folder, MessageID message)
{
    ReleaseMessage();
    m_heldFolder = folder;
    m_heldMessage = message;
}

void CHTMLPrintMgr::ReleaseMessage()
{
    if (m_heldMessage == INVALID_MESSAGE_ID)
        return;
    if (CMessageMgr* mgr = GetMessageMgr())
        mgr->CloseMessage(m_heldFolder, m_heldMessage);
    m_heldFolder = INVALID_FOLDER_ID;
    m_heldMessage = INVALID_MESSAGE_ID;
}

QString CHTMLPrintMgr::MakePageText(FolderID folder, MessageID message)
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return {};
    const std::unique_ptr<CMessageInfo> info = mgr->GetMessageInfo(folder, message);
    const QString header = MakeHeaderTable(info.get());
    const QString body = QString::fromStdString(mgr->GetMessageBody(folder, message, 1));
    return InsertHeaderIntoPage(body, header);
}

QString CHTMLPrintMgr::MakePageFile(FolderID folder, MessageID message, CMessagePrinter& printer)
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return {};
    std::string bodyPath;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool opened = mgr->OpenMessage(folder, message, bodyPath);
        QApplication::restoreOverrideCursor();
        if (opened)
            HoldMessage(folder, message);
    }
    const QString body = QString::fromStdString(bodyPath);
    const qsizetype slash = body.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash >= 0 ? body.left(slash) : QDir::tempPath();

    // A new private file (0600, made exclusively) with the suffix the view reads as HTML.
    QTemporaryFile file(QDir(dir).filePath(QStringLiteral("VMPXXXXXX.htm")));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString name = QFileInfo(file.fileName()).absoluteFilePath();
    printer.AddTempFile(name);
    file.write(MakePageText(folder, message).toUtf8());
    file.close();
    return name;
}

bool CHTMLPrintMgr::Print(FolderID folder, MessageID message, CMessagePrinter& printer)
{
    const QString page = MakePageFile(folder, message, printer);
    if (page.isEmpty()) {
        if (!m_printer)
            ReleaseMessage();
        return false;
    }
    m_pageFile = page;
    m_printPending = true;
    ShowFile(page);
    return true;
}

void CHTMLPrintMgr::OnLoadFinished(bool ok)
{
    // Refused navigations and the display's own pages end in loadFinished too.
    if (!m_printPending || GetCurrentFile() != m_pageFile)
        return;
    m_printPending = false;
    if (!ok) {
        if (!m_printer)
            ReleaseMessage();
        return;
    }
    if (m_printer) {
        // One print at a time: this page prints when the one before is done.
        m_printAgain = true;
        return;
    }
    // The dialog must not run inside the page's signal.
    QTimer::singleShot(0, this, &CHTMLPrintMgr::PrintLoadedPage);
}

void CHTMLPrintMgr::PrintLoadedPage()
{
    if (m_printer)
        return;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    CSimplePrintDialog dialog(*m_printer);
    if (dialog.Run() != QDialog::Accepted) {
        m_printer.reset();
        ReleaseMessage();
        return;
    }
    print(m_printer.get());
}

void CHTMLPrintMgr::OnPrintFinished()
{
    m_printer.reset();
    if (m_printAgain) {
        m_printAgain = false;
        QTimer::singleShot(0, this, &CHTMLPrintMgr::PrintLoadedPage);
        return;
    }
    ReleaseMessage();
}
