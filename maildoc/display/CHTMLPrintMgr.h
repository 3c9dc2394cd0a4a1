#pragma once
// Prints an HTML message: a page made of the header table and the message's HTML is written next
// to the message's body file (so its inline images resolve), loaded in a hidden, inert body
// display, and printed when the whole page has loaded. User-interface thread.

#include "CHTMLBodyDisplay.h"

#include "maileng/Types.h"

#include <memory>

class CMessagePrinter;
class QPrinter;

class CHTMLPrintMgr : public CHTMLBodyDisplay
{
public:
    static constexpr std::uint32_t kControlId = 7054;

    explicit CHTMLPrintMgr(QWidget* parent = nullptr);
    ~CHTMLPrintMgr() override;

    // Makes the page and starts loading it; true when the load started. The print dialog follows
    // the load; a new Print before that replaces the page to print.
    bool Print(FolderID folder, MessageID message, CMessagePrinter& printer);

    // The page file for the message, listed with the printer; empty when it cannot be made.
    QString MakePageFile(FolderID folder, MessageID message, CMessagePrinter& printer);
    // The page text: the message's HTML with the header table put in (PrintHeader.h).
    static QString MakePageText(FolderID folder, MessageID message);

    bool IsPrintPending() const { return m_printPending; }
    bool IsPrinting() const { return m_printer != nullptr; }

private:
    void OnLoadFinished(bool ok);
    void PrintLoadedPage();
    void OnPrintFinished();
    // The page's folder goes with the message's last close, so the message stays open until its
    // page has printed.
    void HoldMessage(FolderID folder, MessageID message);
    void ReleaseMessage();

    bool m_printPending = false;
    bool m_printAgain = false;
    QString m_pageFile;
    std::unique_ptr<QPrinter> m_printer;
    FolderID m_heldFolder = INVALID_FOLDER_ID;
    MessageID m_heldMessage = INVALID_MESSAGE_ID;
};
