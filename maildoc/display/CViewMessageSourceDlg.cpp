/*
 * Shows a stored message's raw text in a resizable dialog filled by one body display. The
 * constructor sizes the dialog in font-based units, places the display inside the margins and
 * loads the file. Afterwards resizing keeps those margins, and copy and select-all commands sent
 * to the dialog are passed on to the display.
 */
#include "maildoc/display/CViewMessageSourceDlg.h"

#include "maildoc/display/CRichEditBodyDisplay.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace {
// Dialog units of the dialog's font: a quarter of the average character width, an eighth of the
// line height.
QSize DialogUnits(const QWidget* w, int x, int y)
{
    const QFontMetrics fm(w->font());
    const int avg =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    // Multiplying before dividing keeps the fraction: with an average width of 7, 355 units give
    // 2485 / 4 = 621 pixels, while 7 / 4 first would give 355.
    return {x * avg / 4, y * fm.height() / 8};
}
} // namespace

CViewMessageSourceDlg::CViewMessageSourceDlg(const QString& sourceFile, QWidget* parent)
    : CVDialog(kDialogId, parent), m_sourceFile(sourceFile)
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(QStringLiteral("Message Source"));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    m_display = new CRichEditBodyDisplay(this, this);
    SetControlId(m_display, kDisplayId);
    EnableToolTips(true);

    const QSize size = DialogUnits(this, 355, 212);
    const QSize edge = DialogUnits(this, 7, 7);
    resize(size);
    m_margins = QMargins(edge.width(), edge.height(), edge.width(), edge.height());
    // Qt holds back the resize event of a hidden widget until it is shown, so the first placement
    // is done here.
    m_display->setGeometry(rect().marginsRemoved(m_margins));
    // Leaves the display at least 40 by 40 pixels inside the margins.
    setMinimumSize(m_margins.left() + m_margins.right() + 40, m_margins.top() + m_margins.bottom() + 40);

    // Read-only with the reading font is how the display shows every file.
    m_display->ShowRawFile(m_sourceFile);
    // Until this is set, resizeEvent leaves the display alone, as the pointer and margins may not
    // be ready.
    m_initialised = true;
}

CViewMessageSourceDlg::~CViewMessageSourceDlg() = default;

int CViewMessageSourceDlg::Run()
{
    return exec();
}

std::intptr_t CViewMessageSourceDlg::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t)
{
    // Returns 1 for a command carried out here and 0 for anything else.
    if (msg != WM_COMMAND)
        return 0;
    if (wParam == ID_BODY_COPY)
        m_display->Copy();
    else if (wParam == ID_BODY_SELECT_ALL)
        m_display->SelectAll();
    else
        return 0;
    return 1;
}

bool CViewMessageSourceDlg::event(QEvent* e)
{
    // Suite messages arrive as Qt events, so they are tried first; what is not taken goes on to
    // the base dialog.
    if (DispatchWindowMessage(this, e))
        return true;
    return CVDialog::event(e);
}

void CViewMessageSourceDlg::resizeEvent(QResizeEvent* e)
{
    CVDialog::resizeEvent(e);
    if (m_initialised)
        m_display->setGeometry(rect().marginsRemoved(m_margins));
}
