/*
 * Collects a mail account's details in a dialog, fills in and tests its servers through an
 * external tool, and saves the result to a profile. The discovery and the test each start the tool
 * as a child process in m_process and return at once; the answer arrives in a lambda on its
 * finished signal, and while m_process is set no second run can start. Every route to a configured
 * server reads the widgets again through Incoming and Outgoing, so what is tested is what would be
 * saved. SaveTo is for use after the dialog is accepted, and UpdateOk decides when that is
 * possible.
 */
#include "suite/CAddAccountDlg.h"

#include "config/CMail.h"
#include "config/OAuthProviders.h"
#include "suite/CSignInRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Each item carries its EServerSecurity value as data, and the rest of the dialog reads and
// selects by that data, so the order and wording of the items may change freely. Only the label of
// the middle item depends on the protocol.
void FillSecurity(QComboBox* c, bool smtp)
{
    c->addItem(QObject::tr("TLS"), SEC_TLS);
    c->addItem(smtp ? QObject::tr("STARTTLS") : QObject::tr("STLS"), SEC_STARTTLS);
    c->addItem(QObject::tr("None (plain text)"), SEC_NONE);
}

EServerSecurity SecurityOf(const QByteArray& word)
{
    // An unknown or empty word counts as no security. That is the cautious reading: UpdateOk then
    // shows the plain-text warning and holds back OK until the user agrees.
    return word == "tls" ? SEC_TLS : word == "starttls" ? SEC_STARTTLS : SEC_NONE;
}

// The first "pop3-N" no server of the profile carries: a name in use would share that account's
// stored password.
std::string FreeAccountName(const CMail& mail)
{
    // The outgoing server is asked separately because it is not in the GetServers list, yet its
    // name occupies the same set.
    const auto used = [&mail](const std::string& name) {
        if (mail.GetOutgoingServer().GetAccountName() == name)
            return true;
        for (const CMailServer& s : mail.GetServers())
            if (s.GetAccountName() == name)
                return true;
        return false;
    };
    // Counting starts at 1 each time, so gaps are filled: with pop3-1 and pop3-3 taken the answer
    // is pop3-2. The loop has no upper bound and needs none, as a profile holds finitely many
    // names.
    for (int n = 1;; ++n)
        if (std::string name = "pop3-" + std::to_string(n); !used(name))
            return name;
}

} // namespace

// Order matters here. The combo boxes are filled before their signals are connected, because the
// first addItem already changes the current index, and UpdateOk uses m_ok, which stays null until
// the button box exists. The closing call to UpdateOk sets the first state: no server, so OK is
// disabled.
CAddAccountDlg::CAddAccountDlg(const QString& profile, QWidget* parent)
    : CVDialog(0, parent), m_name(new QLineEdit(this)), m_address(new QLineEdit(this)),
      m_password(new QLineEdit(this)), m_find(new QPushButton(tr("&Find Servers"), this)),
      m_status(new QLabel(this)), m_pop3Host(new QLineEdit(this)), m_pop3Port(new QSpinBox(this)),
      m_pop3Security(new QComboBox(this)), m_smtpHost(new QLineEdit(this)), m_smtpPort(new QSpinBox(this)),
      m_smtpSecurity(new QComboBox(this)), m_user(new QLineEdit(this)), m_signInWith(new QComboBox(this)),
      m_plainWarning(new QLabel(this)),
      m_allowPlain(new QCheckBox(tr("Use the plain-text server anyway"), this)), m_ok(nullptr),
      m_test(new QPushButton(tr("&Test"), this)), m_testResult(new QLabel(this)), m_profile(profile)
{
    m_test->setObjectName(QStringLiteral("test"));
    m_testResult->setObjectName(QStringLiteral("testResult"));
    m_testResult->setWordWrap(true);
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(tr("Add Account"));
    const std::pair<QWidget*, const char*> names[] = {{m_name, "name"},
                                                      {m_address, "address"},
                                                      {m_password, "password"},
                                                      {m_find, "find"},
                                                      {m_status, "status"},
                                                      {m_pop3Host, "pop3Host"},
                                                      {m_pop3Port, "pop3Port"},
                                                      {m_pop3Security, "pop3Security"},
                                                      {m_smtpHost, "smtpHost"},
                                                      {m_smtpPort, "smtpPort"},
                                                      {m_smtpSecurity, "smtpSecurity"},
                                                      {m_user, "user"},
                                                      {m_signInWith, "signInWith"},
                                                      {m_plainWarning, "plainWarning"},
                                                      {m_allowPlain, "allowPlain"}};
    for (const auto& [w, n] : names)
        w->setObjectName(QLatin1String(n));
    m_password->setEchoMode(QLineEdit::Password);
    m_address->setPlaceholderText(tr("name@example.org"));
    for (QSpinBox* p : {m_pop3Port, m_smtpPort}) {
        p->setRange(0, 65535);
        // The special text replaces the minimum of the range, so port 0 reads as "Default".
        // TestServers leaves such a port out of the server's argument.
        p->setSpecialValueText(tr("Default"));
    }
    FillSecurity(m_pop3Security, false);
    FillSecurity(m_smtpSecurity, true);
    // The empty data string stands for signing in by password; UpdateOk and Incoming both test for
    // it. The provider items carry the provider's name, which is the key that ShowFound looks up
    // and Incoming stores, while the title is for display only.
    m_signInWith->addItem(tr("Password"), QString());
    for (const TOAuthProvider& p : OAuthProviders::All())
        m_signInWith->addItem(
            tr("OAuth2: %1").arg(QString::fromStdString(p.title.empty() ? p.name : p.title)),
            QString::fromStdString(p.name));
    m_status->setWordWrap(true);
    m_plainWarning->setWordWrap(true);
    m_plainWarning->setStyleSheet(QStringLiteral("color: #a40000"));
    m_plainWarning->setText(
        tr("Warning: a server found speaks plain text only. Your password and mail would cross "
           "the network readable by anyone on the way."));

    auto* who = new QFormLayout;
    who->addRow(tr("Your &name:"), m_name);
    who->addRow(tr("E-mail &address:"), m_address);
    who->addRow(tr("&Password:"), m_password);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(m_find);
    findRow->addWidget(m_status, 1);
    who->addRow(QString(), findRow);

    auto* found = new QGroupBox(tr("Servers (check them before you confirm)"), this);
    auto* servers = new QFormLayout(found);
    auto* pop3Row = new QHBoxLayout;
    pop3Row->addWidget(m_pop3Host, 1);
    pop3Row->addWidget(m_pop3Port);
    pop3Row->addWidget(m_pop3Security);
    auto* smtpRow = new QHBoxLayout;
    smtpRow->addWidget(m_smtpHost, 1);
    smtpRow->addWidget(m_smtpPort);
    smtpRow->addWidget(m_smtpSecurity);
    servers->addRow(tr("POP3 server:"), pop3Row);
    servers->addRow(tr("SMTP server:"), smtpRow);
    servers->addRow(tr("&User name:"), m_user);
    servers->addRow(tr("Sign &in with:"), m_signInWith);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(m_test);
    testRow->addWidget(m_testResult, 1);
    servers->addRow(QString(), testRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_find, &QPushButton::clicked, this, &CAddAccountDlg::FindServers);
    connect(m_test, &QPushButton::clicked, this, &CAddAccountDlg::TestServers);
    // Every input that UpdateOk reads is connected here or just below. A new condition in UpdateOk
    // needs its widget connected too, or OK keeps a stale state until something else changes.
    for (QComboBox* c : {m_pop3Security, m_smtpSecurity})
        connect(c, &QComboBox::currentIndexChanged, this, &CAddAccountDlg::UpdateOk);
    for (QLineEdit* e : {m_pop3Host, m_smtpHost, m_address})
        connect(e, &QLineEdit::textChanged, this, &CAddAccountDlg::UpdateOk);
    connect(m_allowPlain, &QCheckBox::toggled, this, &CAddAccountDlg::UpdateOk);
    connect(m_signInWith, &QComboBox::currentIndexChanged, this, &CAddAccountDlg::UpdateOk);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(who);
    layout->addWidget(found);
    layout->addWidget(m_plainWarning);
    layout->addWidget(m_allowPlain);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(560);
    UpdateOk();
}

CAddAccountDlg::~CAddAccountDlg()
{
    // A run may still be going when the dialog closes. The disconnect comes first, because the
    // wait below can emit finished, and the handlers would then write to widgets of a dialog being
    // destroyed. The wait for the killed process is limited to two seconds.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

// Recomputes the state from the widgets alone, so it can be called at any time and in any order.
// OK needs at least one server, an @ in the address and, if a server is plain text, the user's
// consent.
void CAddAccountDlg::UpdateOk()
{
    // A security choice counts only where a host is entered. With the SMTP host blank and its
    // security at None, a POP3 server on TLS raises no warning.
    const bool pop3Plain =
        !m_pop3Host->text().trimmed().isEmpty() && m_pop3Security->currentData().toInt() == SEC_NONE;
    const bool smtpPlain =
        !m_smtpHost->text().trimmed().isEmpty() && m_smtpSecurity->currentData().toInt() == SEC_NONE;
    const bool plain = pop3Plain || smtpPlain;
    m_plainWarning->setVisible(plain);
    m_allowPlain->setVisible(plain);
    const bool anyServer = !m_pop3Host->text().trimmed().isEmpty() || !m_smtpHost->text().trimmed().isEmpty();
    m_ok->setEnabled(anyServer && m_address->text().contains(QLatin1Char('@')) &&
                     (!plain || m_allowPlain->isChecked()));
    // The enabled state of this field is also read as data: Password and TestServers treat a
    // disabled field as an empty password, even if text typed earlier is still in it.
    m_password->setEnabled(m_signInWith->currentData().toString().isEmpty());
}

// Starts the discovery and returns. The m_process check also covers a running test, since both
// share the one pointer.
void CAddAccountDlg::FindServers()
{
    const QString tool = CSignInRunner::ToolPath();
    const QString address = m_address->text().trimmed();
    if (m_process || address.isEmpty())
        return;
    if (tool.isEmpty()) {
        m_status->setText(tr("The set-up tool (maileng) is not installed beside the program."));
        return;
    }
    m_status->setText(tr("Looking for the servers of %1...").arg(address));
    m_find->setEnabled(false);
    m_process = new QProcess(this);
    // Both output channels are read before the process is given up. It is released with
    // deleteLater because this code runs inside its own signal, and m_process is cleared so that
    // the next search or test can start. ShowFound is reached only after a normal exit with code
    // 0, and its false counts as a failure like the others.
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QByteArray out = m_process->readAllStandardOutput();
        const QString err = CSignInRunner::ToolMessage(m_process->readAllStandardError());
        m_process->deleteLater();
        m_process = nullptr;
        m_find->setEnabled(true);
        if (status != QProcess::NormalExit || code != 0 || !ShowFound(out))
            m_status->setText(err.isEmpty() ? tr("No servers were found: enter them by hand.") : err);
    });
    m_process->start(tool, {QStringLiteral("account"), QStringLiteral("discover"), address});
    m_process->closeWriteChannel();
}

void CAddAccountDlg::TestServers()
{
    const QString tool = CSignInRunner::ToolPath();
    if (m_process || tool.isEmpty())
        return;
    // Gives host:port for a port that was set, such as pop.example.org:995, and the bare host for
    // port 0.
    const auto hostPort = [](const CMailServer& s) {
        const QString host = QString::fromStdString(s.GetIncomingServer());
        return s.GetConfiguredPort() > 0 ? host + QLatin1Char(':') + QString::number(s.GetConfiguredPort())
                                         : host;
    };
    const auto security = [](const CMailServer& s) {
        return QString::fromLatin1(s.GetSecurity() == SEC_TLS        ? "tls"
                                   : s.GetSecurity() == SEC_STARTTLS ? "starttls"
                                                                     : "none");
    };
    // The user name is taken from the incoming server even when only SMTP is tested; Outgoing is a
    // copy of Incoming with other server fields, so both have the same one.
    const CMailServer in = Incoming(), out = Outgoing();
    QStringList args{QStringLiteral("--profile"),
                     m_profile,
                     QStringLiteral("account"),
                     QStringLiteral("add"),
                     QStringLiteral("test"),
                     QStringLiteral("--test"),
                     QStringLiteral("--user"),
                     QString::fromStdString(in.GetUserName()),
                     QStringLiteral("--password-stdin")};
    if (!in.GetIncomingServer().empty())
        args << QStringLiteral("--pop3") << hostPort(in) << QStringLiteral("--pop3-security") << security(in);
    if (!out.GetIncomingServer().empty())
        args << QStringLiteral("--smtp") << hostPort(out) << QStringLiteral("--smtp-security")
             << security(out);
    m_testResult->setText(tr("Testing..."));
    m_test->setEnabled(false);
    m_process = new QProcess(this);
    // The exit code is not looked at: each output line of exactly two tab-separated fields is a
    // result, and the tool's error text is used only if there is none. Two results are joined with
    // a semicolon, so one protocol may fail while the other succeeds.
    connect(m_process, &QProcess::finished, this, [this] {
        QStringList lines;
        for (const QByteArray& line : m_process->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() == 2)
                lines << (f[0] == "pop3" ? tr("POP3: %1") : tr("SMTP: %1")).arg(QString::fromUtf8(f[1]));
        }
        const QString err = CSignInRunner::ToolMessage(m_process->readAllStandardError());
        m_process->deleteLater();
        m_process = nullptr;
        m_test->setEnabled(true);
        if (lines.isEmpty())
            lines << (err.isEmpty() ? tr("The test could not run.") : err);
        m_testResult->setText(lines.join(QLatin1String("; ")));
    });
    m_process->start(tool, args);
    // The password travels on the tool's standard input only.
    m_process->write((m_password->isEnabled() ? m_password->text() : QString()).toUtf8() + "\n");
    m_process->closeWriteChannel();
}

// Reads the tool's answer into the widgets and returns false when it holds no server. A row has
// tab-separated fields: protocol, host:port, security word, user name and optionally the sign-in
// method. Later rows of the same protocol overwrite earlier ones.
bool CAddAccountDlg::ShowFound(const QByteArray& output)
{
    const QList<QByteArray> lines = output.split('\n');
    if (lines.isEmpty() || !lines.first().startsWith("Found by "))
        return false;
    QString provider;
    bool oauth = false;
    bool any = false;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.trimmed().split('\t');
        if (f.size() == 2 && f[0] == "provider")
            provider = QString::fromUtf8(f[1]);
        if (f.size() < 4 || (f[0] != "pop3" && f[0] != "smtp"))
            continue;
        // The last colon divides host from port: pop.example.org:995 gives the host
        // pop.example.org and port 995.
        const qsizetype colon = f[1].lastIndexOf(':');
        const bool pop3 = f[0] == "pop3";
        (pop3 ? m_pop3Host : m_smtpHost)->setText(QString::fromUtf8(f[1].left(colon)));
        (pop3 ? m_pop3Port : m_smtpPort)->setValue(f[1].mid(colon + 1).toInt());
        QComboBox* sec = pop3 ? m_pop3Security : m_smtpSecurity;
        sec->setCurrentIndex(sec->findData(static_cast<int>(SecurityOf(f[2]))));
        // The POP3 user name takes precedence and replaces what is there; an SMTP row supplies one
        // only while the field is empty.
        if (pop3 || m_user->text().isEmpty())
            m_user->setText(QString::fromUtf8(f[3]));
        oauth = oauth || (f.size() > 4 && f[4] == "oauth2");
        any = true;
    }
    if (!any)
        return false;
    if (oauth && !provider.isEmpty()) {
        // A provider that is not in the list leaves the sign-in choice as it was.
        const int i = m_signInWith->findData(provider);
        if (i >= 0)
            m_signInWith->setCurrentIndex(i);
    }
    // The nine characters of "Found by " and the last character of the line are cut off, so "Found
    // by dns." leaves dns.
    const QByteArray source = lines.first().mid(9).chopped(1);
    m_status->setText(source == "autoconfig" ? tr("Found in the domain's settings document.")
                      : source == "dns"      ? tr("Found in the domain's DNS records.")
                      : source == "table"    ? tr("A known provider.")
                                             : tr("Found by trying the usual server names."));
    UpdateOk();
    return true;
}

CMailServer CAddAccountDlg::Incoming() const
{
    CMailServer s(ROLE_INCOMING_POP3);
    s.SetIncomingServer(m_pop3Host->text().trimmed().toStdString());
    s.SetPortNumber(m_pop3Port->value());
    s.SetSecurity(static_cast<EServerSecurity>(m_pop3Security->currentData().toInt()));
    s.SetUserName(m_user->text().trimmed().toStdString());
    const QString provider = m_signInWith->currentData().toString();
    if (!provider.isEmpty()) {
        s.SetAuthMethod(AUTHM_OAUTH2);
        s.SetOAuthProvider(provider.toStdString());
    }
    return s;
}

// Starts from Incoming so that user name, sign-in method and provider are shared, then replaces
// everything that differs. A field added to Incoming carries over to SMTP unless it is set again
// here.
CMailServer CAddAccountDlg::Outgoing() const
{
    CMailServer s = Incoming();
    s.SetRole(ROLE_OUTGOING_SMTP);
    s.SetIncomingServer(m_smtpHost->text().trimmed().toStdString());
    s.SetPortNumber(m_smtpPort->value());
    s.SetSecurity(static_cast<EServerSecurity>(m_smtpSecurity->currentData().toInt()));
    return s;
}

QString CAddAccountDlg::Password() const
{
    return m_password->isEnabled() ? m_password->text() : QString();
}
QString CAddAccountDlg::Address() const
{
    return m_address->text().trimmed();
}
QString CAddAccountDlg::DisplayName() const
{
    return m_name->text().trimmed();
}

// Works on a CMail loaded here, so a failure before Save leaves the stored settings untouched. The
// reason is written to why only if the caller passed one.
bool CAddAccountDlg::SaveTo(const std::string& profile, QString* why) const
{
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    CMail mail;
    if (!mail.Load(profile))
        return fail(tr("The profile's settings cannot be read."));
    // Both servers get the same name, and the password is stored once, through the incoming
    // server, even when only the outgoing one is added.
    const std::string name = FreeAccountName(mail);
    CMailServer incoming = Incoming();
    CMailServer outgoing = Outgoing();
    incoming.SetAccountName(name);
    outgoing.SetAccountName(name);
    const bool takeIncoming = !incoming.GetIncomingServer().empty();
    // An outgoing server already in the profile is kept and the one entered is dropped without a
    // message, as long as there is an incoming server to add.
    const bool takeOutgoing =
        !outgoing.GetIncomingServer().empty() && mail.GetOutgoingServer().GetIncomingServer().empty();
    if (!takeIncoming && !takeOutgoing)
        return fail(tr("The profile has an outgoing server already, and no incoming server was given."));
    // The keyring is the only place a password may live: if it refuses, nothing is saved.
    const QString password = Password();
    if (!password.isEmpty()) {
        std::string error;
        if (!incoming.SetAccountPassword(profile, password.toStdString(), &error))
            return fail(
                tr("The password could not be stored in the keyring: %1").arg(QString::fromStdString(error)));
    }
    if (takeIncoming)
        mail.GetServers().push_back(incoming);
    if (takeOutgoing)
        mail.SetOutgoingServer(outgoing);
    // The profile's name and sender name are filled in only while empty, so adding a second
    // account leaves them alone.
    if (mail.GetName().empty())
        mail.SetName(Address().toStdString());
    if (mail.GetSendName().empty())
        mail.SetSendName(DisplayName().toStdString());
    if (!mail.Save(profile)) {
        // A password left under the unsaved name would be taken up by the next account given it.
        if (!password.isEmpty())
            (void)incoming.ClearAccountPassword(profile);
        return fail(tr("The profile's settings cannot be written."));
    }
    return true;
}
