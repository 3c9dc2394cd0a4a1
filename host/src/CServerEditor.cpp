/*
 * Edits one CMailServer through widgets whose set depends on the role. Load fills the fields
 * without reporting an edit, and Apply writes them back into a server the caller supplies. The
 * password travels separately through Password. Fields that the role lacks stay null, so code
 * after the constructor tests them before use. The port hint and the sign-in fields are derived
 * from the two combo boxes and must be refreshed whenever those change.
 */
#include "host/src/CServerEditor.h"

#include "config/OAuthProviders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

CServerEditor::CServerEditor(EServerRole role, const QString& namePrefix, QWidget* parent)
    : QWidget(parent), m_role(role), m_host(new QLineEdit(this)), m_port(new QSpinBox(this)),
      m_security(new QComboBox(this)), m_user(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_signInWith(new QComboBox(this))
{
    auto named = [&](QWidget* w, const char* name) { w->setObjectName(namePrefix + QLatin1String(name)); };
    named(m_host, "host");
    named(m_port, "port");
    named(m_security, "security");
    named(m_user, "user");
    named(m_password, "password");
    named(m_signInWith, "signInWith");
    // The item data holds the provider's name, and an empty one means password sign-in.
    // UpdateSignInWith and Apply both rely on this, and Load selects this entry as index 0.
    m_signInWith->addItem(tr("Password"), QString());
    for (const TOAuthProvider& p : OAuthProviders::All())
        m_signInWith->addItem(
            tr("OAuth2: %1").arg(QString::fromStdString(p.title.empty() ? p.name : p.title)),
            QString::fromStdString(p.name));

    // 0 means the default port: as the minimum it is the value for which the spin box shows the
    // text set by UpdatePortHint.
    m_port->setRange(0, 65535);
    m_security->addItem(tr("None (plain text)"), SEC_NONE);
    m_security->addItem(role == ROLE_OUTGOING_SMTP ? tr("STARTTLS") : tr("STLS"), SEC_STARTTLS);
    m_security->addItem(tr("TLS"), SEC_TLS);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(tr("unchanged"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(role == ROLE_OUTGOING_SMTP ? tr("SMTP &server:") : tr("POP3 &server:"), m_host);
    form->addRow(tr("&Port:"), m_port);
    form->addRow(tr("S&ecurity:"), m_security);
    if (role == ROLE_OUTGOING_SMTP) {
        m_auth = new QCheckBox(tr("The server requires &authentication"), this);
        named(m_auth, "auth");
        form->addRow(m_auth);
    }
    form->addRow(tr("&User name:"), m_user);
    form->addRow(tr("Sign &in with:"), m_signInWith);
    form->addRow(tr("Pass&word:"), m_password);
    if (role == ROLE_INCOMING_POP3) {
        // The sign-in keys the token by the saved account, so it runs on what OK would save.
        m_signIn = new QPushButton(tr("&Sign In..."), this);
        named(m_signIn, "signIn");
        m_signInStatus = new QLabel(this);
        named(m_signInStatus, "signInStatus");
        m_signInStatus->setWordWrap(true);
        auto* row = new QHBoxLayout;
        row->addWidget(m_signIn);
        row->addWidget(m_signInStatus, 1);
        form->addRow(QString(), row);
        connect(m_signIn, &QPushButton::clicked, this, &CServerEditor::signInRequested);
    }
    if (role == ROLE_INCOMING_POP3) {
        m_leaveOnServer = new QCheckBox(tr("&Leave mail on the server"), this);
        named(m_leaveOnServer, "leaveOnServer");
        m_skipLarger = new QSpinBox(this);
        named(m_skipLarger, "skipLargerKB");
        // The minimum, 0, shows as "No limit". The upper bound is repeated in Load, so change both
        // together.
        m_skipLarger->setRange(0, 2'000'000);
        m_skipLarger->setSuffix(tr(" KB"));
        m_skipLarger->setSpecialValueText(tr("No limit"));
        form->addRow(m_leaveOnServer);
        form->addRow(tr("S&kip messages larger than:"), m_skipLarger);
    }

    connect(m_security, &QComboBox::currentIndexChanged, this, &CServerEditor::UpdatePortHint);
    for (QLineEdit* e : {m_host, m_user, m_password})
        connect(e, &QLineEdit::textChanged, this, &CServerEditor::edited);
    connect(m_port, &QSpinBox::valueChanged, this, &CServerEditor::edited);
    connect(m_security, &QComboBox::currentIndexChanged, this, &CServerEditor::edited);
    // Connected before edited, and slots run in connection order, so a listener that calls
    // Password from edited already sees the field's new enabled state.
    connect(m_signInWith, &QComboBox::currentIndexChanged, this, &CServerEditor::UpdateSignInWith);
    connect(m_signInWith, &QComboBox::currentIndexChanged, this, &CServerEditor::edited);
    if (m_auth)
        connect(m_auth, &QCheckBox::toggled, this, &CServerEditor::edited);
    if (m_leaveOnServer)
        connect(m_leaveOnServer, &QCheckBox::toggled, this, &CServerEditor::edited);
    if (m_skipLarger)
        connect(m_skipLarger, &QSpinBox::valueChanged, this, &CServerEditor::edited);
    // The combo boxes were filled before their signals were connected, so both derived states are
    // set by hand once.
    UpdatePortHint();
    UpdateSignInWith();
}

void CServerEditor::UpdateSignInWith()
{
    const bool oauth = !m_signInWith->currentData().toString().isEmpty();
    // Disabling the field does more than grey it out: Password returns nothing while it is
    // disabled, yet the typed text remains and counts again when the user goes back to password
    // sign-in.
    m_password->setEnabled(!oauth);
    if (m_signIn) {
        m_signIn->setVisible(oauth);
        m_signInStatus->setVisible(oauth);
    }
}

void CServerEditor::ShowSignIn(bool running, const QString& status)
{
    // An SMTP editor has no sign-in button, so the call does nothing there.
    if (!m_signIn)
        return;
    m_signIn->setText(running ? tr("&Cancel Sign In") : tr("&Sign In..."));
    m_signInStatus->setText(status);
}

void CServerEditor::UpdatePortHint()
{
    // A fresh server with only role and security set has no port of its own, so GetPortNumber
    // yields the default for that pair.
    CMailServer probe(m_role);
    probe.SetSecurity(static_cast<EServerSecurity>(m_security->currentData().toInt()));
    m_port->setSpecialValueText(tr("Default (%1)").arg(probe.GetPortNumber()));
}

void CServerEditor::Load(const CMailServer& server, const QString& pendingPassword)
{
    // Blocking this object silences edited, even when the line edits still emit textChanged.
    // Blocking the security box also holds back UpdatePortHint, which is why it is called at the
    // end.
    const QSignalBlocker blocks[] = {QSignalBlocker(this), QSignalBlocker(m_port),
                                     QSignalBlocker(m_security)};
    m_host->setText(QString::fromStdString(server.GetIncomingServer()));
    // The configured port rather than the effective one, so a server left on its default shows the
    // hint and is not saved with a fixed number.
    m_port->setValue(server.GetConfiguredPort());
    // findData gives -1 for a value that is not listed; the first entry is then selected, since
    // index -1 would leave Apply without item data.
    m_security->setCurrentIndex(std::max(0, m_security->findData(static_cast<int>(server.GetSecurity()))));
    m_user->setText(QString::fromStdString(server.GetUserName()));
    m_password->setText(pendingPassword);
    {
        // The blocker keeps UpdateSignInWith from running in the middle of the load; it is called
        // once after this block.
        const QSignalBlocker b(m_signInWith);
        const QString provider = QString::fromStdString(server.GetOAuthProvider());
        int index = 0;
        if (server.GetAuthMethod() == AUTHM_OAUTH2) {
            index = m_signInWith->findData(provider);
            if (index < 0) {
                // A provider no file names any more: shown as it is, so saving keeps it.
                m_signInWith->addItem(tr("OAuth2: %1").arg(provider), provider);
                // The new entry is the last one. It stays in the list, so loading the same
                // provider again finds it and adds no second one.
                index = m_signInWith->count() - 1;
            }
        }
        m_signInWith->setCurrentIndex(index);
        if (m_signInStatus)
            m_signInStatus->clear();
    }
    UpdateSignInWith();
    if (m_auth) {
        const QSignalBlocker b(m_auth);
        m_auth->setChecked(server.GetUseAuthentication());
    }
    if (m_leaveOnServer) {
        const QSignalBlocker b(m_leaveOnServer);
        m_leaveOnServer->setChecked(server.GetLeaveMailOnServer());
    }
    if (m_skipLarger) {
        const QSignalBlocker b(m_skipLarger);
        // Clamped while still unsigned: 3,000,000 becomes 2,000,000, and a value above the range
        // of int cannot turn negative in the cast.
        m_skipLarger->setValue(
            static_cast<int>(std::min<std::uint32_t>(server.GetSkipLargerThanKB(), 2'000'000)));
    }
    UpdatePortHint();
}

void CServerEditor::Apply(CMailServer& server) const
{
    // Host and user name lose surrounding spaces, which often come along with pasted text. The
    // password is returned exactly as typed.
    server.SetIncomingServer(m_host->text().trimmed().toStdString());
    server.SetPortNumber(m_port->value());
    server.SetSecurity(static_cast<EServerSecurity>(m_security->currentData().toInt()));
    server.SetUserName(m_user->text().trimmed().toStdString());
    const QString provider = m_signInWith->currentData().toString();
    server.SetAuthMethod(provider.isEmpty() ? AUTHM_PASSWORD : AUTHM_OAUTH2);
    // With password sign-in the server keeps its old provider name and only the method changes.
    // Load looks at the provider only for AUTHM_OAUTH2, so the leftover does not affect the
    // selection.
    if (!provider.isEmpty())
        server.SetOAuthProvider(provider.toStdString());
    // For a field the role does not have, the server keeps the value it came with.
    if (m_auth)
        server.SetUseAuthentication(m_auth->isChecked());
    if (m_leaveOnServer)
        server.SetLeaveMailOnServer(m_leaveOnServer->isChecked());
    if (m_skipLarger)
        server.SetSkipLargerThanKB(static_cast<std::uint32_t>(m_skipLarger->value()));
}

QString CServerEditor::Password() const
{
    // A password typed before switching to OAuth2 is not one to keep.
    return m_password->isEnabled() ? m_password->text() : QString();
}
