/*
 * Edits a working copy of the profile's POP3 accounts. List rows and m_accounts share their
 * indexes, and m_current is the one the editor shows. Commit() writes the editor's fields back
 * when another row is chosen or a result is collected; ShowAccount() then fills the editor for the
 * new row. The CMail is touched only by Apply(), while typed passwords and the names of dropped
 * accounts are handed to the caller separately.
 */
#include "host/src/CIncomingSettingsPage.h"

#include "config/CMail.h"
#include "host/src/CServerEditor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

CIncomingSettingsPage::CIncomingSettingsPage(QWidget* parent)
    : QWidget(parent), m_list(new QListWidget(this)), m_remove(new QPushButton(tr("&Remove"), this)),
      m_editor(new CServerEditor(ROLE_INCOMING_POP3, QStringLiteral("pop3."), this)),
      m_checkEvery(new QSpinBox(this))
{
    m_list->setObjectName(QStringLiteral("accounts"));
    m_remove->setObjectName(QStringLiteral("removeAccount"));
    m_checkEvery->setObjectName(QStringLiteral("checkEveryMinutes"));
    m_checkEvery->setRange(0, 24 * 60);
    m_checkEvery->setSuffix(tr(" minutes"));
    // Shown in place of the lowest value, so 0 reads as "Never"; the highest is 1440 minutes, one
    // day.
    m_checkEvery->setSpecialValueText(tr("Never"));
    auto* add = new QPushButton(tr("&Add"), this);
    add->setObjectName(QStringLiteral("addAccount"));
    auto* addFromAddress = new QPushButton(tr("Add Acc&ount..."), this);
    addFromAddress->setObjectName(QStringLiteral("addAccountFromAddress"));
    connect(addFromAddress, &QPushButton::clicked, this, &CIncomingSettingsPage::addFromAddressRequested);

    connect(add, &QPushButton::clicked, this, &CIncomingSettingsPage::AddAccount);
    connect(m_remove, &QPushButton::clicked, this, &CIncomingSettingsPage::RemoveCurrentAccount);
    // The order matters: Commit() writes to the account m_current still names, and ShowAccount()
    // then moves m_current and reloads the editor. The other way round, the edits to the account
    // being left would be lost.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        Commit();
        ShowAccount(row);
    });
    connect(m_editor, &CServerEditor::edited, this, [this] {
        Commit();
        // item() gives null for row -1, which also keeps m_accounts from being indexed when no
        // account is shown.
        if (QListWidgetItem* item = m_list->item(m_current))
            item->setText(LabelOf(m_accounts[static_cast<size_t>(m_current)].server));
    });

    connect(m_editor, &CServerEditor::signInRequested, this, [this] {
        Commit();
        emit signInRequested();
    });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addFromAddress);
    buttons->addWidget(add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(buttons);
    auto* check = new QFormLayout;
    check->addRow(tr("&Check for new mail every:"), m_checkEvery);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_editor);
    layout->addLayout(check);
    ShowAccount(-1);
}

QString CIncomingSettingsPage::LabelOf(const CMailServer& server)
{
    const QString host = QString::fromStdString(server.GetIncomingServer());
    const QString user = QString::fromStdString(server.GetUserName());
    if (host.isEmpty())
        return tr("(new account)");
    return user.isEmpty() ? host : user + QLatin1Char('@') + host;
}

void CIncomingSettingsPage::Load(const CMail& mail)
{
    // Clearing and filling the list moves its current row. Unblocked, the handler would commit the
    // editor's old fields into the new accounts; the ShowAccount() call at the end does the
    // handler's other half by hand.
    const QSignalBlocker block(m_list);
    m_accounts.clear();
    m_loaded.clear();
    m_list->clear();
    m_current = -1;
    // Names are given in a second pass, when m_accounts is complete. A nameless account listed
    // before one called "pop3-1" then gets another name instead of the same one.
    for (const CMailServer& s : mail.GetServers()) {
        m_accounts.push_back({s, QString()});
        m_list->addItem(LabelOf(s));
    }
    // A password is stored under the account's name: an account without one gets one now.
    for (TAccount& a : m_accounts)
        if (a.server.GetAccountName().empty())
            a.server.SetAccountName(NewAccountName());
    // Taken after the naming pass, so a name given just now also counts as loaded and is reported
    // if its account is removed.
    for (const TAccount& a : m_accounts)
        m_loaded.push_back(a.server.GetAccountName());
    m_checkEvery->setValue(mail.GetCheckEveryMinutes());
    m_list->setCurrentRow(m_accounts.empty() ? -1 : 0);
    ShowAccount(m_list->currentRow());
}

void CIncomingSettingsPage::Commit()
{
    // Does nothing when no account is shown, so callers need not check first.
    if (m_current < 0 || m_current >= static_cast<int>(m_accounts.size()))
        return;
    TAccount& a = m_accounts[static_cast<size_t>(m_current)];
    m_editor->Apply(a.server);
    a.password = m_editor->Password();
}

// Does not save the fields it replaces: a caller that wants them kept must call Commit() first.
void CIncomingSettingsPage::ShowAccount(int row)
{
    m_current = row;
    const bool has = row >= 0 && row < static_cast<int>(m_accounts.size());
    m_editor->setEnabled(has);
    m_remove->setEnabled(has);
    if (has)
        m_editor->Load(m_accounts[static_cast<size_t>(row)].server,
                       m_accounts[static_cast<size_t>(row)].password);
    else
        m_editor->Load(CMailServer(ROLE_INCOMING_POP3), QString());
}

std::string CIncomingSettingsPage::NewAccountName() const
{
    // Never reuse a name removed in this dialog: its stored password is cleared on OK.
    for (int n = 1;; ++n) {
        // With "pop3-1" listed and "pop3-2" loaded but removed since, the result is "pop3-3".
        std::string name = "pop3-" + std::to_string(n);
        const bool listed = std::any_of(m_accounts.begin(), m_accounts.end(),
                                        [&](const TAccount& a) { return a.server.GetAccountName() == name; });
        const bool loaded = std::find(m_loaded.begin(), m_loaded.end(), name) != m_loaded.end();
        if (!listed && !loaded)
            return name;
    }
}

void CIncomingSettingsPage::AddAccount()
{
    // Saves the account being left here, because the row change below is blocked and the handler
    // will not do it.
    Commit();
    CMailServer s(ROLE_INCOMING_POP3);
    s.SetAccountName(NewAccountName());
    m_accounts.push_back({s, QString()});
    {
        const QSignalBlocker block(m_list);
        m_list->addItem(LabelOf(s));
        m_list->setCurrentRow(static_cast<int>(m_accounts.size()) - 1);
    }
    ShowAccount(m_list->currentRow());
}

void CIncomingSettingsPage::RemoveCurrentAccount()
{
    const int row = m_current;
    if (row < 0 || row >= static_cast<int>(m_accounts.size()))
        return;
    // No Commit() here, as the fields belong to the account going away. The signals are blocked
    // because taking the item can move the current row, and the handler would then write those
    // fields into the account that has moved up to this index.
    m_accounts.erase(m_accounts.begin() + row);
    {
        const QSignalBlocker block(m_list);
        delete m_list->takeItem(row);
        // Removing row 2 of three selects row 1; removing the only account gives -1, which blanks
        // and disables the editor.
        m_list->setCurrentRow(std::min(row, static_cast<int>(m_accounts.size()) - 1));
    }
    ShowAccount(m_list->currentRow());
}

void CIncomingSettingsPage::Apply(CMail& mail)
{
    Commit();
    std::vector<CMailServer> servers;
    for (const TAccount& a : m_accounts)
        if (IsKept(a))
            servers.push_back(a.server);
    mail.SetServers(std::move(servers));
    mail.SetCheckEveryMinutes(m_checkEvery->value());
}

std::vector<TPendingPassword> CIncomingSettingsPage::PendingPasswords()
{
    Commit();
    std::vector<TPendingPassword> out;
    // An empty password field yields no entry, so the caller is not asked to store an empty
    // password.
    for (const TAccount& a : m_accounts)
        if (IsKept(a) && !a.password.isEmpty())
            out.push_back({a.server, LabelOf(a.server), a.password});
    return out;
}

std::vector<std::string> CIncomingSettingsPage::RemovedAccounts()
{
    Commit();
    std::vector<std::string> out;
    for (const std::string& name : m_loaded) {
        // Matches by account name, so an account whose server field was emptied is reported as
        // well as one taken off the list.
        const bool kept = std::any_of(m_accounts.begin(), m_accounts.end(), [&](const TAccount& a) {
            return IsKept(a) && a.server.GetAccountName() == name;
        });
        if (!kept)
            out.push_back(name);
    }
    return out;
}

std::string CIncomingSettingsPage::CurrentAccountName() const
{
    if (m_current < 0 || m_current >= static_cast<int>(m_accounts.size()))
        return {};
    return m_accounts[static_cast<size_t>(m_current)].server.GetAccountName();
}

std::string CIncomingSettingsPage::AddFoundAccount(CMailServer server, const QString& password)
{
    // AddAccount() appends a blank account, names it and makes it current. The found server then
    // takes over that name, replacing whatever name it came with.
    AddAccount();
    server.SetAccountName(m_accounts.back().server.GetAccountName());
    m_accounts.back() = {server, password};
    m_list->item(m_current)->setText(LabelOf(server));
    // Reloads the editor, which still shows the blank account: the next Commit() would otherwise
    // write those blank fields over the found server.
    ShowAccount(m_current);
    return server.GetAccountName();
}
