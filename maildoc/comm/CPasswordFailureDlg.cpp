#include "maildoc/comm/CPasswordFailureDlg.h"

#include "maildoc/comm/TextFormat.h"
#include "maileng/COAuthSignIn.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <thread>

namespace {
constexpr std::uint32_t kSignInPrompt = 7068;
constexpr std::uint32_t kWaitingForBrowser = 7071;
constexpr std::uint32_t kSignInFailed = 7072;
constexpr std::uint32_t kNoBrowser = 7073;
} // namespace

CPasswordFailureDlg::CPasswordFailureDlg(const QString& account, const QString& server, QWidget* parent)
    : CVDialog(kDialogId, parent)
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(CStringTable::Load(kDialogId));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);

    m_prompt = new QLabel(FormatString(7815, {account, server}), this);
    m_prompt->setWordWrap(true);
    // Room for a typical account and host on one line; longer ones wrap.
    m_prompt->setMinimumWidth(340);
    SetControlId(m_prompt, kIdPrompt);
    m_edit = new QLineEdit(this);
    m_edit->setEchoMode(QLineEdit::Password);
    SetControlId(m_edit, kIdPassword);
    m_edit->setObjectName(QStringLiteral("password"));
    m_saveBox = new QCheckBox(CStringTable::Load(kIdSavePassword), this);
    SetControlId(m_saveBox, kIdSavePassword);
    m_saveBox->setObjectName(QStringLiteral("save"));
    // A password typed here is kept once the communication is over; the box is the way out of that.
    m_saveBox->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addWidget(m_saveBox);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    AddButtons(ok);
    m_edit->setFocus();
}

CPasswordFailureDlg::CPasswordFailureDlg(const CMailServer& account, const std::string& profile,
                                         QWidget* parent)
    : CVDialog(kDialogId, parent), m_account(account), m_profile(profile)
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(CStringTable::Load(kDialogId));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);

    m_prompt =
        new QLabel(FormatString(kSignInPrompt, {account.GetUserName(), account.GetIncomingServer()}), this);
    m_prompt->setWordWrap(true);
    m_prompt->setMinimumWidth(340);
    SetControlId(m_prompt, kIdPrompt);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    // The address is shown when no browser could be opened: the user copies it from here.
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setObjectName(QStringLiteral("signInStatus"));
    SetControlId(m_status, kIdSignInStatus);
    m_status->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_status);
    m_signInButton = new QPushButton(CStringTable::Load(kIdSignIn), this);
    m_signInButton->setObjectName(QStringLiteral("signIn"));
    SetControlId(m_signInButton, kIdSignIn);
    AddButtons(m_signInButton);
    m_signInButton->setFocus();
}

CPasswordFailureDlg::~CPasswordFailureDlg() = default;

void CPasswordFailureDlg::AddButtons(QPushButton* ok)
{
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    SetControlId(cancel, IDCANCEL);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordFailureDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPasswordFailureDlg::reject);
    layout()->addWidget(buttons);
}

QString CPasswordFailureDlg::GetPromptText() const
{
    return m_prompt->text();
}

void CPasswordFailureDlg::accept()
{
    if (IsSignInMode()) {
        SignIn();
        return;
    }
    m_password = m_edit->text();
    m_save = m_saveBox->isChecked();
    QDialog::accept();
}

void CPasswordFailureDlg::reject()
{
    m_rejected = true;
    if (m_signIn)
        m_signIn->Cancel();
    QDialog::reject();
}

void CPasswordFailureDlg::SignIn()
{
    if (m_signIn)
        return; // one sign-in at a time; Enter while waiting does nothing
    m_rejected = false;
    m_signIn = std::make_unique<COAuthSignIn>();
    std::string error;
    bool ok = m_signIn->Start(*m_account, m_profile, error);
    if (ok) {
        m_signInButton->setEnabled(false);
        const QString url = QString::fromStdString(m_signIn->Url());
        const bool opened = QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
        ShowStatus(opened ? CStringTable::Load(kWaitingForBrowser) : FormatString(kNoBrowser, {url}));
        // The dialog stays usable while the browser is out: Cancel ends the wait at once. Pressing
        // Sign In returns once the sign-in is over, like any button whose work is done.
        QEventLoop wait;
        std::thread worker([&] {
            ok = m_signIn->Finish(kBrowserSeconds, error);
            QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
        });
        wait.exec();
        worker.join();
    }
    m_signIn.reset();
    if (m_rejected)
        return;
    if (ok) {
        QDialog::accept();
        return;
    }
    m_signInButton->setEnabled(true);
    ShowStatus(FormatString(kSignInFailed, {error}));
}

void CPasswordFailureDlg::ShowStatus(const QString& text)
{
    m_status->setText(text);
    m_status->show();
    // A shown dialog keeps its size: grown here, or the wrapped reason would be cut off.
    adjustSize();
}

int CPasswordFailureDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
