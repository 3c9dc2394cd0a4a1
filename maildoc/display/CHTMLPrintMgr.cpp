#include "maildoc/display/CHTMLPrintMgr.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/CMessagePrinter.h"
#include "maildoc/display/PrintHeader.h"
#include "maildoc/display/RemoteContent.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/VPrintDialog.h"
#include "suite/WaitCursor.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTimer>

CHTMLPrintMgr::CHTMLPrintMgr(QWidget* parent) : CHTMLBodyDisplay(nullptr, parent)
{
    SetRemoteContentBarEnabled(false);
    connect(page(), &QWebEnginePage::loadFinished, this, &CHTMLPrintMgr::OnLoadFinished);
    connect(this, &QWebEngineView::printFinished, this, [this](bool) { OnPrintFinished(); });
    connect(page(), &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString&, bool) { OnPrintFinished(); });
}

CHTMLPrintMgr::~CHTMLPrintMgr()
{
    ReleaseMessages();
}

void CHTMLPrintMgr::ReleaseMessages()
{
    CMessageMgr* mgr = GetMessageMgr();
    for (const auto& [folder, message] : m_held)
        if (mgr)
            // Closing only gives back the open copy; false means it was not open: nothing to undo.
            (void)mgr->CloseMessage(folder, message);
    m_held.clear();
}

QString CHTMLPrintMgr::MakePageText(FolderID folder, MessageID message, const QString& bodyFile)
{
    CMessageMgr* mgr = GetMessageMgr();
    QFile file(bodyFile);
    if (!mgr || !file.open(QIODevice::ReadOnly))
        return {};
    // The body file the preview shows: UTF-8 with its charset said so, and its cid: pictures
    // pointing at the parts written beside it.
    const QString body = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError)
        return {};
    const std::unique_ptr<CMessageInfo> info = mgr->GetMessageInfo(folder, message);
    return InsertHeaderIntoPage(body, MakeHeaderTable(info.get()));
}

QString CHTMLPrintMgr::MakePageFile(FolderID folder, MessageID message, CMessagePrinter& printer)
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return {};
    std::string bodyPath;
    {
        const CWaitCursor wait;
        if (!mgr->OpenMessage(folder, message, bodyPath))
            return {};
    }
    const QString body = QString::fromStdString(bodyPath);
    const QString text = MakePageText(folder, message, body);
    // A new private file (0600, made exclusively) beside the body, with the suffix the view reads
    // as HTML.
    QTemporaryFile file(QDir(QFileInfo(body).absolutePath()).filePath(QStringLiteral("VMPXXXXXX.htm")));
    file.setAutoRemove(false);
    if (text.isEmpty() || !file.open()) {
        // Closing only gives back the open copy; false means it was not open: nothing to undo.
        (void)mgr->CloseMessage(folder, message);
        return {};
    }
    m_held.emplace_back(folder, message);
    QString name = QFileInfo(file.fileName()).absoluteFilePath();
    printer.AddTempFile(name);
    file.write(text.toUtf8());
    file.close();
    return name;
}

bool CHTMLPrintMgr::Print(FolderID folder, MessageID message, CMessagePrinter& printer)
{
    const QString page = MakePageFile(folder, message, printer);
    if (page.isEmpty())
        return false;
    m_queue.push_back({page, folder, message});
    if (!IsPrinting())
        StartNext();
    return true;
}

bool CHTMLPrintMgr::IsPrinting() const
{
    return m_printPending || m_printer || m_startQueued;
}

void CHTMLPrintMgr::StartNext()
{
    m_startQueued = false;
    if (m_queue.empty() || m_printPending || m_printer)
        return;
    const TJob job = m_queue.front();
    m_queue.pop_front();
    m_pageFile = job.page;
    m_printPending = true;
    // The page gets the message's remote content when its preview shows it (or its sender is listed).
    CMessageMgr* mgr = GetMessageMgr();
    const std::unique_ptr<CMessageInfo> info = mgr ? mgr->GetMessageInfo(job.folder, job.message) : nullptr;
    RemoteContent::SetDisplayMessage(*this, info.get());
    ShowFile(job.page);
}

void CHTMLPrintMgr::StartNextLater()
{
    // Never inside the page's or the printer's own signal.
    if (m_queue.empty() || m_startQueued)
        return;
    m_startQueued = true;
    QTimer::singleShot(0, this, &CHTMLPrintMgr::StartNext);
}

void CHTMLPrintMgr::OnLoadFinished(bool ok)
{
    // Refused navigations and the display's own pages end in loadFinished too.
    if (!m_printPending || GetCurrentFile() != m_pageFile)
        return;
    if (!ok) {
        m_printPending = false;
        StartNextLater();
        return;
    }
    // The dialog must not run inside the page's signal; until it is done the page stays loaded.
    QTimer::singleShot(0, this, &CHTMLPrintMgr::PrintLoadedPage);
}

void CHTMLPrintMgr::PrintLoadedPage()
{
    if (m_printer || !m_printPending)
        return;
    m_printPending = false;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    VPrintDialog dialog(*m_printer);
    if (dialog.Run() != QDialog::Accepted) {
        m_printer.reset();
        StartNextLater();
        return;
    }
    // A PDF is written by the engine itself, which keeps the text as text; printing to a device
    // draws the pages as pictures.
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
        page()->printToPdf(m_printer->outputFileName(), m_printer->pageLayout());
    else
        print(m_printer.get());
}

void CHTMLPrintMgr::OnPrintFinished()
{
    m_printer.reset();
    StartNextLater();
}
