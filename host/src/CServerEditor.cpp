#include "CServerEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

CServerEditor::CServerEditor(EServerRole role, const QString& namePrefix, QWidget* parent)
    : QWidget(parent), m_role(role), m_host(new QLineEdit(this)), m_port(new QSpinBox(this)),
      m_security(new QComboBox(this)), m_user(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    auto named = [&](QWidget* w, const char* name) { w->setObjectName(namePrefix + QLatin1String(name)); };
    named(m_host, "host");
    named(m_port, "port");
    named(m_security, "security");
    named(m_user, "user");
    named(m_password, "password");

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
    form->addRow(tr("Pass&word:"), m_password);
    if (role == ROLE_INCOMING_POP3) {
        m_leaveOnServer = new QCheckBox(tr("&Leave mail on the server"), this);
        named(m_leaveOnServer, "leaveOnServer");
        m_skipLarger = new QSpinBox(this);
        named(m_skipLarger, "skipLargerKB");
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
    if (m_auth)
        connect(m_auth, &QCheckBox::toggled, this, &CServerEditor::edited);
    if (m_leaveOnServer)
        connect(m_leaveOnServer, &QCheckBox::toggled, this, &CServerEditor::edited);
    if (m_skipLarger)
        connect(m_skipLarger, &QSpinBox::valueChanged, this, &CServerEditor::edited);
    UpdatePortHint();
}

void CServerEditor::UpdatePortHint()
{
    CMailServer probe(m_role);
    probe.SetSecurity(static_cast<EServerSecurity>(m_security->currentData().toInt()));
    m_port->setSpecialValueText(tr("Default (%1)").arg(probe.GetPortNumber()));
}

void CServerEditor::Load(const CMailServer& server, const QString& pendingPassword)
{
    const QSignalBlocker blocks[] = {QSignalBlocker(this), QSignalBlocker(m_port),
                                     QSignalBlocker(m_security)};
    m_host->setText(QString::fromStdString(server.GetIncomingServer()));
    m_port->setValue(server.GetConfiguredPort());
    m_security->setCurrentIndex(std::max(0, m_security->findData(static_cast<int>(server.GetSecurity()))));
    m_user->setText(QString::fromStdString(server.GetUserName()));
    m_password->setText(pendingPassword);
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
        m_skipLarger->setValue(
            static_cast<int>(std::min<std::uint32_t>(server.GetSkipLargerThanKB(), 2'000'000)));
    }
    UpdatePortHint();
}

void CServerEditor::Apply(CMailServer& server) const
{
    server.SetIncomingServer(m_host->text().trimmed().toStdString());
    server.SetPortNumber(m_port->value());
    server.SetSecurity(static_cast<EServerSecurity>(m_security->currentData().toInt()));
    server.SetUserName(m_user->text().trimmed().toStdString());
    if (m_auth)
        server.SetUseAuthentication(m_auth->isChecked());
    if (m_leaveOnServer)
        server.SetLeaveMailOnServer(m_leaveOnServer->isChecked());
    if (m_skipLarger)
        server.SetSkipLargerThanKB(static_cast<std::uint32_t>(m_skipLarger->value()));
}

QString CServerEditor::Password() const
{
    return m_password->text();
}
