/*
 * Shows a list of people and ends with IDOK once a line has been chosen and handed to the derived
 * class. The OK button and a double-click both arrive at accept, which closes the dialog if TryOk
 * finds a selection. The derived class gets the row through TakeLine before the dialog closes.
 */
#include "maildoc/frames/CAddressChoiceDlg.h"

#include "maildoc/base/MailMessageBox.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CAddressChoiceDlg::CAddressChoiceDlg(const TSetup& setup, QWidget* parent)
    : CVDialog(setup.dialogId, parent), m_chooseFirstTextId(setup.chooseFirstTextId),
      m_list(new QListWidget(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QLatin1String(setup.scriptName));
    setWindowTitle(setup.caption);
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), setup.dialogId);
    auto* text = new QLabel(setup.text, this);
    text->setWordWrap(true);
    // The text names what was typed, and plain format keeps QLabel from reading "<b>" in it as
    // markup.
    text->setTextFormat(Qt::PlainText);
    SetControlId(m_list, setup.listId);
    m_list->setObjectName(QStringLiteral("row"));
    EnableToolTips(true);
    // The text's id doubles as a tooltip's in the table, but the text says it all already.
    text->setProperty("controlId", setup.textId);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CAddressChoiceDlg::accept);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CAddressChoiceDlg::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CAddressChoiceDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_buttons);
    resize(400, 270);
}

bool CAddressChoiceDlg::TryOk()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        // The dialog stays open after this message, because accept calls done only on success.
        MailMessageBox(this, m_chooseFirstTextId, MB_OK | MB_ICONWARNING);
        return false;
    }
    TakeLine(m_list->row(selected.front()));
    return true;
}

void CAddressChoiceDlg::accept()
{
    if (TryOk())
        done(IDOK);
}

int CAddressChoiceDlg::DoModal()
{
    // Clears both the current row and the selection, so that OK pressed at once finds nothing
    // chosen.
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
    return exec() == IDOK ? IDOK : IDCANCEL;
}
