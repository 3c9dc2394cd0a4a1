#pragma once
// Prints an HTML message: a page made of the header table and the message's HTML is written next
// to the message's body file (so its inline images resolve), loaded in a hidden, inert body
// display, and printed when the whole page has loaded. User-interface thread.

#include "maildoc/display/CHTMLBodyDisplay.h"
#include "maileng/Types.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

class CMessagePrinter;
class QPrinter;

class CHTMLPrintMgr : public CHTMLBodyDisplay
{
public:
    static constexpr std::uint32_t kControlId = 7054;

    explicit CHTMLPrintMgr(QWidget* parent = nullptr);
    ~CHTMLPrintMgr() override;

    // Makes the page and starts loading it, or queues it behind the prints still going; true when
    // the page was made. Each page gets its print dialog once it has loaded, one after another.
    bool Print(FolderID folder, MessageID message, CMessagePrinter& printer);

    // The page file for the message, listed with the printer; empty when it cannot be made.
    QString MakePageFile(FolderID folder, MessageID message, CMessagePrinter& printer);
    // The page text: the message's body file (as the preview shows it) with the header table put
    // in (PrintHeader.h); empty when the file cannot be read.
    static QString MakePageText(FolderID folder, MessageID message, const QString& bodyFile);

    bool IsPrintPending() const { return m_printPending; }
    // A page is loading, being printed, or waiting in the queue.
    bool IsPrinting() const;

private:
    struct TJob
    {
        QString page;
        FolderID folder;
        MessageID message;
    };
    void StartNext();
    void StartNextLater();
    void OnLoadFinished(bool ok);
    void PrintLoadedPage();
    void OnPrintFinished();
    // The page lies in the message's folder, which goes with the message's last close: each
    // printed message stays open until this manager goes, as its pages are to last that long.
    void ReleaseMessages();

    bool m_printPending = false;
    bool m_startQueued = false;
    std::deque<TJob> m_queue;
    QString m_pageFile;
    std::unique_ptr<QPrinter> m_printer;
    std::vector<std::pair<FolderID, MessageID>> m_held;
};
