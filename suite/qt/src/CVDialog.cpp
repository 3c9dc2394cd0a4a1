/*
 * Extends QDialog with help, numeric control ids and tooltips taken from the string table. An id
 * is stored as a dynamic property on the widget, and both GetDlgItem and the tooltip code find
 * controls through it. The help shortcut and connected help buttons all lead to OnHelp. While the
 * dialog is shown it holds a CWaitCursor::CPause object.
 */
#include "suite/CVDialog.h"

#include "suite/CStringTable.h"
#include "suite/DialogScript.h"
#include "suite/HelpViewer.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QShortcut>

namespace {
const char* const kIdProperty = "suiteControlId";
}

CVDialog::CVDialog(std::uint32_t dialogId, QWidget* parent)
    : QDialog(parent), m_dialogId(dialogId), m_helpId(dialogId)
{
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] { OnHelp(); });
}

int CVDialog::exec()
{
    return DialogScript::Exec(*this);
}

CVDialog::~CVDialog() = default;

void CVDialog::showEvent(QShowEvent* e)
{
    // Qt can deliver a further show event without a hide in between, so an existing pause is kept
    // and not made anew.
    if (!m_noWaitCursor)
        m_noWaitCursor = std::make_unique<CWaitCursor::CPause>();
    QDialog::showEvent(e);
}

void CVDialog::hideEvent(QHideEvent* e)
{
    m_noWaitCursor.reset();
    QDialog::hideEvent(e);
}

void CVDialog::SetHelpInfo(const QString& helpFile, std::uint32_t helpId)
{
    m_helpFile = helpFile;
    m_helpId = helpId;
}

bool CVDialog::OnHelp()
{
    // Without a help file nothing is opened and the result is false.
    return !m_helpFile.isEmpty() && HelpViewer::Open(m_helpFile, GetHelpContext());
}

void CVDialog::ConnectHelpButton(QAbstractButton* button)
{
    if (button)
        connect(button, &QAbstractButton::clicked, this, [this] { OnHelp(); });
}

void CVDialog::ConnectHelpButton(QDialogButtonBox* box)
{
    if (box)
        connect(box, &QDialogButtonBox::helpRequested, this, [this] { OnHelp(); });
}

void CVDialog::SetControlId(QWidget* control, std::uint32_t id)
{
    if (!control)
        return;
    control->setProperty(kIdProperty, id);
    // Covers controls that get their id after EnableToolTips(true), so the two calls may come in
    // either order.
    if (m_toolTips)
        ApplyToolTip(control);
}

std::uint32_t CVDialog::GetControlId(const QWidget* control)
{
    // A widget without the property gives 0, so 0 serves as "no id" and should not be assigned to
    // a control.
    return control ? control->property(kIdProperty).toUInt() : 0;
}

QWidget* CVDialog::GetDlgItem(std::uint32_t id) const
{
    // The search includes nested children. Pass a nonzero id, as 0 matches widgets that have none.
    for (QWidget* w : findChildren<QWidget*>())
        if (GetControlId(w) == id)
            return w;
    return nullptr;
}

void CVDialog::EnableToolTips(bool on)
{
    m_toolTips = on;
    for (QWidget* w : findChildren<QWidget*>())
        if (GetControlId(w) != 0) {
            // Switching off clears the tooltip of each control with an id, even one that was set
            // by other means.
            if (on)
                ApplyToolTip(w);
            else
                w->setToolTip(QString());
        }
}

void CVDialog::ApplyToolTip(QWidget* control) const
{
    const QString s = CStringTable::Load(GetControlId(control));
    // The part after the first newline is the tooltip: "Opens a file\nOpen" shows "Open". A text
    // without a newline is used whole, and an unknown id gives an empty tooltip.
    const qsizetype nl = s.indexOf('\n');
    control->setToolTip(nl < 0 ? s : s.mid(nl + 1));
}
