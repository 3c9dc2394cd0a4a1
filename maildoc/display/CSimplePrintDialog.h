#pragma once
// The reduced print dialog: printer, its properties, copies and collation, but no page range or
// selection (a message prints whole). Choosing the dialog's "Print to File" stands for a printer on
// a file port. User-interface thread.

#include <QString>

class QPrinter;
class QWidget;

class CSimplePrintDialog
{
public:
    // Tests script it by this name: result QDialog::Accepted or Rejected; values "pdfFile" (a PDF
    // printer writing there: the test's stand-in for a real printer) and "printToFile" (bool: the
    // user chose printing to a file).
    static constexpr const char* kScriptName = "SimplePrintDialog";

    explicit CSimplePrintDialog(QPrinter& printer, QWidget* parent = nullptr) : m_printer(printer), m_parent(parent) {}

    // Shows the dialog modally (or takes the scripted answer); QDialog::Accepted or Rejected.
    int Run();
    // After an accepted Run: the user chose to print to a file rather than to a printer.
    bool PrintToFileChosen() const { return m_toFile; }

private:
    QPrinter& m_printer;
    QWidget* m_parent;
    bool m_toFile = false;
};
