#pragma once
// The suite's print dialog, beside its message box and file choosers: printer, its properties,
// copies and collation, but no page range or selection (a message prints whole). The dialog's
// "Print to File" makes the printer a PDF writer at the path the user chose. User-interface thread.
// Like the other two, tests script its answer instead of showing anything.

#include <QString>

class QPrinter;
class QWidget;

class VPrintDialog
{
public:
    // Tests script it by this name: result QDialog::Accepted or Rejected; value "pdfFile": the path
    // the user chose with Print to File.
    static constexpr const char* kScriptName = "SimplePrintDialog";

    explicit VPrintDialog(QPrinter& printer, QWidget* parent = nullptr) : m_printer(printer), m_parent(parent)
    {
    }

    // Shows the dialog modally (or takes the scripted answer); QDialog::Accepted or Rejected.
    int Run();

private:
    QPrinter& m_printer;
    QWidget* m_parent;
};
