/*
 * Edits one folder name, for renaming or for a new folder, and supplies the name check that the
 * new-folder dialog uses too. OK runs from accept through TryOk to CheckName, whose answer either
 * keeps the dialog open or becomes its result. The caller reads the trimmed name with GetName
 * after DoModal and makes the change itself.
 */
#include "maildoc/folders/CRenameFolderDlg.h"

#include "maildoc/base/MailMessageBox.h"
#include "maildoc/folders/FolderTreeMessages.h"
#include "maileng/CMailFolderTree.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The engine trims the same blanks when it stores a name.
QString TrimBlanks(const QString& s)
{
    // The kept text is the range from b up to but not including e. For a tab, a blank, \"Work\"
    // and a blank, b stops at 2 and e at 6, giving the four letters; for blanks alone b meets e
    // and the result is empty. Only blanks and tabs count, not other white space.
    qsizetype b = 0;
    qsizetype e = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}
} // namespace

CRenameFolderDlg::CRenameFolderDlg(const QString& initialName, bool rename, QWidget* parent)
    : CVDialog(kDialogId, parent), m_edit(new QLineEdit(this))
{
    setObjectName(QLatin1String(kScriptName));
    m_edit->setObjectName(QStringLiteral("name"));
    setWindowTitle(CStringTable::Load(rename ? 7572 : 7573));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);

    auto* label = new QLabel(QStringLiteral("Folder name:"), this);
    label->setBuddy(m_edit);
    m_edit->setMaxLength(kMaxNameLength);
    // A new folder starts empty even if the caller passed an initial name.
    m_edit->setText(rename ? initialName : QString());
    m_edit->selectAll();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRenameFolderDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRenameFolderDlg::reject);

    SetControlId(m_edit, IDC_FOLDER_NAME);
    SetControlId(m_ok, IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    EnableToolTips(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    setMinimumWidth(260);
}

int CRenameFolderDlg::CheckName(QWidget* parent, const QString& typed, QString& trimmed)
{
    // A refusal returns 0, which is neither IDOK nor IDCANCEL, and leaves trimmed untouched.
    if (!CMailFolderTree::IsValidFolderName(typed.toStdString())) {
        MailMessageBox(parent, 7627, MB_OK | MB_ICONWARNING);
        return 0;
    }
    trimmed = TrimBlanks(typed);
    return trimmed.isEmpty() ? IDCANCEL : IDOK;
}

int CRenameFolderDlg::TryOk()
{
    QString name;
    const int result = CheckName(this, m_edit->text(), name);
    // A refused name leaves m_name alone because the dialog goes on; a blank one clears it before
    // the dialog ends as cancelled.
    if (result)
        m_name = result == IDOK ? name : QString();
    return result;
}

void CRenameFolderDlg::accept()
{
    if (const int result = TryOk())
        done(result);
}

void CRenameFolderDlg::reject()
{
    done(IDCANCEL);
}

int CRenameFolderDlg::DoModal()
{
    return exec() == IDOK ? IDOK : IDCANCEL;
}
