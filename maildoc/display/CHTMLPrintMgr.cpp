#include "CHTMLPrintMgr.h"

#include "CMessagePrinter.h"
#include "CSimplePrintDialog.h"
#include "MailDocGlobals.h"
#include "PrintHeader.h"

#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/WaitCursor.h"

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
    connect(page(), &QWebEnginePage::pdfPrintingFinished, this, [this](const QString&, bool) { OnPrintFinished(); });
}

CHTMLPrintMgr::~CHTMLPrintMgr() { ReleaseMessages(); }

void CHTMLPrintMgr::ReleaseMessages()
{
    CMessageMgr* mgr = GetMessageMgr();
    for (const auto& [folder, message] : m_held)
        if (mgr)
            mgr->CloseMessage(folder, message);
    m_held.clear();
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
        const CWaitCursor wait;
        if (!mgr->OpenMessage(folder, message, bodyPath))
            bodyPath.clear();
    }
    const QString body = QString::fromStdString(bodyPath);
    const qsizetype slash = body.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash >= 0 ? body.left(slash) : QDir::tempPath();

    // A new private file (0600, made exclusively) with the suffix the view reads as HTML.
    QTemporaryFile file(QDir(dir).filePath(QStringLiteral("VMPXXXXXX.htm")));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (!bodyPath.empty())
            mgr->CloseMessage(folder, message);
        return {};
    }
    if (!bodyPath.empty())
        m_held.emplace_back(folder, message);
    const QString name = QFileInfo(file.fileName()).absoluteFilePath();
    printer.AddTempFile(name);
    file.write(MakePageText(folder, message).toUtf8());
    file.close();
    return name;
}

bool CHTMLPrintMgr::Print(FolderID folder, MessageID message, CMessagePrinter& printer)
{
    const QString page = MakePageFile(folder, message, printer);
    if (page.isEmpty())
        return false;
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
    if (!ok)
        return;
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
    if (m_printAgain) {
        m_printAgain = false;
        QTimer::singleShot(0, this, &CHTMLPrintMgr::PrintLoadedPage);
    }
}
