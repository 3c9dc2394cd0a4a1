#pragma once
// Prints a message that has no HTML body: a hidden text document holds the header lines and the
// text body and is printed page by page on the printer chosen in the reduced print dialog, or
// saved as text when the user chose to print to a file. User-interface thread.

#include "maileng/Types.h"

#include <QTextEdit>
#include <cstdint>

class CMessagePrinter;
class QPrinter;

class CRichEditPrintMgr : public QTextEdit
{
public:
    static constexpr std::uint32_t kControlId = 7056;
    // Layout units of the document: pixels at 96 per inch; pages are scaled to the printer.
    static constexpr int kUnitsPerInch = 96;

    explicit CRichEditPrintMgr(QWidget* parent = nullptr);

    // Fills the document and prints it after the print dialog. False when the record cannot be had;
    // cancelling a dialog is no failure.
    bool Print(FolderID folder, MessageID message, CMessagePrinter& printer);

    // The header lines (From, To, Cc, Bcc, Date, Subject as they apply) and the text body.
    bool Fill(FolderID folder, MessageID message);
    // Prints the document as it is: pages of whole inches less half an inch on each side, named
    // title. The number of pages printed; 0 when the printer cannot be painted on.
    int PrintContents(QPrinter& printer, const QString& title);

    // Width and height of the text on one page of that printer, in layout units.
    static QSizeF PrintArea(const QPrinter& printer);
};
