/*
 * Shows a row of panes in a status bar, each a QLabel paired with a record of its id, text, style
 * and width in m_panes. Setters change the record first, then bring the label into line, mostly
 * through Apply. Text can also be stored without showing it until Redraw. A pane index outside the
 * list changes nothing and reads as an empty value.
 */
#include "suite/CCustomStatusBar.h"

#include "suite/CStringTable.h"

#include <QHBoxLayout>
#include <QLabel>

CCustomStatusBar::CCustomStatusBar(QWidget* parent) : QStatusBar(parent), m_row(new QWidget(this))
{
    auto* layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Stretch 1 gives the row the free width of the bar. As a normal status bar widget it is
    // hidden while a temporary message shows.
    addWidget(m_row, 1);
    setSizeGripEnabled(false);
}

void CCustomStatusBar::SetIndicators(const std::vector<std::uint32_t>& ids)
{
    // Deleting a label also takes it out of the layout, so the new panes start from an empty row.
    for (TPane& p : m_panes)
        delete p.label;
    m_panes.clear();
    auto* layout = static_cast<QHBoxLayout*>(m_row->layout());
    for (std::uint32_t id : ids) {
        TPane p;
        p.id = id;
        p.text = CStringTable::Load(id);
        p.label = new QLabel(p.text, m_row);
        // Text with angle brackets is shown as written, not read as markup.
        p.label->setTextFormat(Qt::PlainText);
        // A new label has no frame yet, so a text 40 pixels wide gives 40 + 0 + 6 = 46.
        p.width = p.label->fontMetrics().horizontalAdvance(p.text) + 2 * p.label->frameWidth() + 6;
        // Must come before Apply, whose setStretchFactor finds the label only once it is in the
        // layout.
        layout->addWidget(p.label);
        m_panes.push_back(p);
        Apply(m_panes.back());
    }
}

void CCustomStatusBar::Apply(TPane& p)
{
    QLabel* l = p.label;
    // SBPS_NOBORDERS wins over SBPS_POPOUT; with neither the pane looks sunken.
    l->setFrameStyle(p.style & SBPS_NOBORDERS
                         ? QFrame::NoFrame
                         : QFrame::StyledPanel | (p.style & SBPS_POPOUT ? QFrame::Raised : QFrame::Sunken));
    l->setEnabled(!(p.style & SBPS_DISABLED));
    auto* layout = static_cast<QHBoxLayout*>(m_row->layout());
    if (p.style & SBPS_STRETCH) {
        l->setMinimumWidth(std::max(0, p.width));
        // Lifts the limit that setFixedWidth left if the pane was fixed before; otherwise it could
        // not grow. The width now serves as the minimum.
        l->setMaximumWidth(QWIDGETSIZE_MAX);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->setStretchFactor(l, 1);
    } else {
        // A negative width counts as 0 on screen, while the record keeps the value it was given.
        l->setFixedWidth(std::max(0, p.width));
        l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        layout->setStretchFactor(l, 0);
    }
}

void CCustomStatusBar::SetPaneInfo(int index, std::uint32_t id, unsigned style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    TPane& p = m_panes[index];
    p.id = id;
    p.style = style;
    p.width = width;
    Apply(p);
}

unsigned CCustomStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[index].style : 0;
}

void CCustomStatusBar::SetPaneStyle(int index, unsigned style)
{
    if (index >= 0 && index < GetCount()) {
        m_panes[index].style = style;
        Apply(m_panes[index]);
    }
}

int CCustomStatusBar::GetPaneWidth(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[index].width : 0;
}

void CCustomStatusBar::SetPaneWidth(int index, int width)
{
    if (index >= 0 && index < GetCount()) {
        m_panes[index].width = width;
        Apply(m_panes[index]);
    }
}

std::uint32_t CCustomStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[index].id : 0;
}

int CCustomStatusBar::CommandToIndex(std::uint32_t id) const
{
    // If several panes share an id, the first one is found. The result -1 is an index that the
    // other methods reject.
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[i].id == id)
            return i;
    return -1;
}

bool CCustomStatusBar::SetPaneText(int index, const QString& text, bool update)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_panes[index].text = text;
    // Without update the label keeps its old text until Redraw, though GetPaneText already returns
    // the new one.
    if (update) {
        m_panes[index].label->setText(text);
        NameForReader(m_panes[index]);
    }
    return true;
}

void CCustomStatusBar::SetPaneAccessibleInfo(int index, const QString& title, const QString& description)
{
    if (index < 0 || index >= GetCount())
        return;
    m_panes[index].accessibleTitle = title;
    m_panes[index].label->setAccessibleDescription(description);
    NameForReader(m_panes[index]);
}

void CCustomStatusBar::NameForReader(TPane& pane)
{
    // Without a title the label's accessible name is left as it is.
    if (pane.accessibleTitle.isEmpty())
        return;
    // Taken from the label, not the record, so a screen reader gets what is on screen even when
    // newer text is waiting. Title "Zoom" and text "80%" give "Zoom: 80%".
    const QString shown = pane.label->text();
    pane.label->setAccessibleName(shown.isEmpty() ? pane.accessibleTitle
                                                  : pane.accessibleTitle + QStringLiteral(": ") + shown);
}

QString CCustomStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[index].text : QString();
}

QRect CCustomStatusBar::GetItemRect(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    const QLabel* l = m_panes[index].label;
    // The label's own position is relative to m_row, so it is mapped to the bar's coordinates.
    return QRect(l->mapTo(this, QPoint(0, 0)), l->size());
}

QLabel* CCustomStatusBar::GetPaneWidget(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[index].label : nullptr;
}

void CCustomStatusBar::Redraw()
{
    // Brings out texts stored without update, and their accessible names, before redrawn is
    // emitted.
    for (TPane& p : m_panes) {
        p.label->setText(p.text);
        NameForReader(p);
    }
    update();
    emit redrawn();
}
