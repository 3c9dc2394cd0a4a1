#include "maildoc/display/CRichEditPrintMgr.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/PrintHeader.h"
#include "maildoc/display/ReadFont.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CStringTable.h"
#include "suite/VPrintDialog.h"

#include <QDialog>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {
constexpr qreal kHangingIndent = 1.5 * CRichEditPrintMgr::kUnitsPerInch;
constexpr qreal kMargin = 0.5 * CRichEditPrintMgr::kUnitsPerInch;

QTextCharFormat HeaderFormat(bool bold)
{
    QTextCharFormat f;
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(12);
    font.setStyleHint(QFont::Serif);
    font.setBold(bold);
    f.setFont(font);
    return f;
}

// Draws the lines that start inside the band, and only those: a paragraph that runs on to the next
// page leaves its later lines to that page instead of drawing them clipped (clipped text would
// still be in the printed file, twice).
void DrawBand(QTextDocument& doc, QPainter& painter, const QRectF& band)
{
    constexpr qreal kEpsilon = 0.01;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        const QPointF at = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal top = at.y() + line.y();
            if (top >= band.top() - kEpsilon && top < band.bottom() - kEpsilon)
                line.draw(&painter, at);
        }
        if (at.y() > band.bottom())
            break;
    }
}

} // namespace

CRichEditPrintMgr::CRichEditPrintMgr(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("MailBox_PrintMgr_RE"));
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    document()->setDocumentMargin(0);
}

bool CRichEditPrintMgr::Fill(FolderID folder, MessageID message)
{
    clear();
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return false;
    const std::unique_ptr<CMessageInfo> info = mgr->GetMessageInfo(folder, message);
    if (!info)
        return false;

    QTextDocument* doc = document();
    doc->setDocumentMargin(0);
    QTextOption option = doc->defaultTextOption();
    option.setTabStopDistance(0.5 * kUnitsPerInch);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);

    QTextCursor cursor(doc);
    QTextBlockFormat headerBlock;
    headerBlock.setLeftMargin(kHangingIndent);
    headerBlock.setTextIndent(-kHangingIndent);
    headerBlock.setTabPositions({QTextOption::Tab(kHangingIndent, QTextOption::LeftTab)});
    bool first = true;
    for (const TPrintHeaderLine& line : PrintHeaderLines(*info)) {
        if (first)
            cursor.setBlockFormat(headerBlock);
        else
            cursor.insertBlock(headerBlock);
        first = false;
        cursor.insertText(CStringTable::Load(line.labelId), HeaderFormat(true));
        cursor.insertText(QStringLiteral("\t"), HeaderFormat(true));
        cursor.insertText(line.value, HeaderFormat(false));
    }

    QTextCharFormat bodyFormat;
    bodyFormat.setFont(MakeReadPlaintextFont(GetMailProfile()));
    const QTextBlockFormat bodyBlock;
    cursor.movePosition(QTextCursor::End);
    // The line feed that ends the last header line, then the two before the body.
    for (int i = 0; i < 3; ++i)
        cursor.insertBlock(bodyBlock, bodyFormat);
    QString body = QString::fromStdString(mgr->GetMessageBody(folder, message, 2));
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(body, bodyFormat);
    return true;
}

QSizeF CRichEditPrintMgr::PrintArea(const QPrinter& printer)
{
    // Whole inches of the printable area, as the page's size.
    const int inchesWide = printer.width() / std::max(1, printer.logicalDpiX());
    const int inchesHigh = printer.height() / std::max(1, printer.logicalDpiY());
    return {std::max<qreal>(0, inchesWide * kUnitsPerInch - 2 * kMargin),
            std::max<qreal>(0, inchesHigh * kUnitsPerInch - 2 * kMargin)};
}

int CRichEditPrintMgr::PrintContents(QPrinter& printer, const QString& title)
{
    const QSizeF area = PrintArea(printer);
    if (area.isEmpty())
        return 0;
    // A copy laid out in pages, so the shown control is left as it is.
    std::unique_ptr<QTextDocument> doc(document()->clone());
    doc->setDocumentMargin(0);
    doc->setPageSize(area);
    printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    painter.setPen(Qt::black);
    const qreal sx = printer.logicalDpiX() / qreal(kUnitsPerInch);
    const qreal sy = printer.logicalDpiY() / qreal(kUnitsPerInch);
    // The layout moves a line that would cross a page's end to the next page, so each band of
    // the page's height holds whole lines.
    const int pages = std::max(1, doc->pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer.newPage();
        painter.save();
        painter.scale(sx, sy);
        painter.translate(kMargin, kMargin - i * area.height());
        const QRectF band(0, i * area.height(), area.width(), area.height());
        DrawBand(*doc, painter, band);
        painter.restore();
    }
    painter.end();
    return pages;
}

bool CRichEditPrintMgr::Print(FolderID folder, MessageID message, CMessagePrinter&)
{
    if (!Fill(folder, message))
        return false;
    CMessageMgr* mgr = GetMessageMgr();
    QString title;
    if (const std::unique_ptr<CMessageInfo> info = mgr->GetMessageInfo(folder, message))
        title = QString::fromStdString(std::string(info->GetSubject()));

    QPrinter printer(QPrinter::HighResolution);
    VPrintDialog dialog(printer);
    if (dialog.Run() != QDialog::Accepted)
        return true;
    // The dialog's Print to File has made the printer a PDF writer at the chosen path, as for an
    // HTML message.
    PrintContents(printer, title);
    return true;
}
