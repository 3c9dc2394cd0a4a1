/*
 * Runs the print dialog on the caller's printer, or applies a scripted answer taken from
 * DialogScript under kScriptName. Both ways return only Accepted or Rejected.
 */
#include "suite/VPrintDialog.h"

#include "suite/DialogScript.h"
#include "suite/WaitCursor.h"

#include <QPrintDialog>
#include <QPrinter>

int VPrintDialog::Run()
{
    DialogScript::NoteAsked(QLatin1String(kScriptName));
    DialogScript::Answer scripted;
    if (DialogScript::Take(QLatin1String(kScriptName), scripted)) {
        // A scripted result other than Accepted counts as a cancel and leaves the printer
        // untouched.
        if (scripted.result != QDialog::Accepted)
            return QDialog::Rejected;
        const QString pdf = scripted.values.value(QStringLiteral("pdfFile")).toString();
        // Without a "pdfFile" value the answer accepts the printer's present settings.
        if (!pdf.isEmpty()) {
            m_printer.setOutputFormat(QPrinter::PdfFormat);
            m_printer.setOutputFileName(pdf);
        }
        return QDialog::Accepted;
    }
    QPrintDialog dialog(&m_printer, m_parent);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    const CWaitCursor::CPause noWaitCursor;
    return dialog.exec() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}
