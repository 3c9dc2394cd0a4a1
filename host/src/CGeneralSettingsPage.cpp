/*
 * Builds the general mail settings form and moves values between its widgets and a CMail object.
 * Load fills the widgets from the object and Apply writes them all back; nothing is written while
 * the user edits. The constructor wires up the fields that depend on another choice, so that they
 * are enabled only when that choice makes use of them.
 */
#include "host/src/CGeneralSettingsPage.h"

#include "config/CMail.h"
#include "host/src/CFontChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Returns the widget with its own type, so that creating and naming it fit in one member
// initialiser.
template <typename W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Puts widgets side by side in a box without margins, so the row lines up with its neighbours. The
// layout makes the box their parent, and the stretch at the end keeps them together at the left.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets)
        h->addWidget(w);
    h->addStretch();
    return box;
}
} // namespace

CGeneralSettingsPage::CGeneralSettingsPage(QWidget* parent)
    : QWidget(parent), m_sendName(named(new QLineEdit(this), "sendName")),
      m_address(named(new QLineEdit(this), "address")), m_readFont(named(new CFontChooser(this), "readFont")),
      m_writeFont(named(new CFontChooser(this), "writeFont")),
      m_markAsRead(named(new QCheckBox(tr("&Mark a previewed message read after"), this), "markAsRead")),
      m_markAsReadSeconds(named(new QSpinBox(this), "markAsReadSeconds")),
      m_emptyTrash(named(new QCheckBox(tr("Empty the &Trash when the mailbox closes"), this), "emptyTrash")),
      m_cleanInbox(named(new QCheckBox(tr("&Clean read mail out of the Inbox after"), this), "cleanInbox")),
      m_cleanInboxDays(named(new QSpinBox(this), "cleanInboxDays")),
      m_sound(named(new QComboBox(this), "sound")), m_soundFile(named(new QLineEdit(this), "soundFile")),
      m_desktopNotification(
          named(new QCheckBox(tr("Show a desktop &notification when new mail arrives"), this),
                "desktopNotification")),
      m_spellCheck(named(new QCheckBox(tr("Check &spelling before sending"), this), "spellCheck")),
      m_checkDefault(
          named(new QCheckBox(tr("Check at start-up that MailBox is the &default mail program"), this),
                "checkDefaultClient")),
      m_restrict(named(new QCheckBox(tr("&Restrict e-mail (the mail commands are disabled)"), this),
                       "restrictEmail")),
      m_remoteSenders(named(new QPlainTextEdit(this), "remoteContentSenders"))
{
    m_remoteSenders->setPlaceholderText(tr("one address a line"));
    m_remoteSenders->setTabChangesFocus(true);
    // Four lines of text plus 12 pixels for the frame and margins: with a line spacing of 17 the
    // height is 80. Longer lists scroll.
    m_remoteSenders->setFixedHeight(m_remoteSenders->fontMetrics().lineSpacing() * 4 + 12);
    m_address->setPlaceholderText(tr("name@example.org"));
    m_markAsReadSeconds->setRange(0, CMail::kMaxMarkAsReadSeconds);
    m_markAsReadSeconds->setSuffix(tr(" s"));
    // The spin box clamps what Load gives it, so a stored 0 shows as 1, and Apply then writes 1.
    m_cleanInboxDays->setRange(1, 3650);
    m_cleanInboxDays->setSuffix(tr(" days"));
    // The second argument is the value kept in the settings. Load and Apply go by it and not by
    // the position, so entries can be reordered or reworded, but their numbers must stay; 2 is
    // also what enables the file field.
    m_sound->addItem(tr("No sound"), 0);
    m_sound->addItem(tr("The built-in sound"), 1);
    m_sound->addItem(tr("A sound file"), 2);
    auto* browse = new QPushButton(tr("B&rowse..."), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, tr("New Mail Sound"), m_soundFile->text(),
                                                       tr("Sounds (*.wav);;All Files (*)"));
        // Cancelling the dialog returns an empty string, and the file chosen earlier then stays.
        if (!f.isEmpty())
            m_soundFile->setText(f);
    });
    auto soundFileEnabled = [this, browse] {
        const bool file = m_sound->currentData().toInt() == 2;
        m_soundFile->setEnabled(file);
        browse->setEnabled(file);
    };
    // Connected after the items were added, so the selection of the first item has not triggered
    // it; the constructor's last line makes that first call by hand.
    connect(m_sound, &QComboBox::currentIndexChanged, this, soundFileEnabled);
    connect(m_markAsRead, &QCheckBox::toggled, m_markAsReadSeconds, &QWidget::setEnabled);
    connect(m_cleanInbox, &QCheckBox::toggled, m_cleanInboxDays, &QWidget::setEnabled);

    auto* who = new QGroupBox(tr("You"), this);
    auto* whoForm = new QFormLayout(who);
    whoForm->addRow(tr("Your &name:"), m_sendName);
    whoForm->addRow(tr("Your e-mail &address:"), m_address);

    auto* fonts = new QGroupBox(tr("Plain-text fonts"), this);
    auto* fontForm = new QFormLayout(fonts);
    fontForm->addRow(tr("&Reading:"), m_readFont);
    fontForm->addRow(tr("&Writing:"), m_writeFont);

    auto* behaviour = new QGroupBox(tr("Reading and cleaning up"), this);
    auto* b = new QVBoxLayout(behaviour);
    b->addWidget(row(behaviour, {m_markAsRead, m_markAsReadSeconds}));
    b->addWidget(m_emptyTrash);
    b->addWidget(row(behaviour, {m_cleanInbox, m_cleanInboxDays}));
    auto* soundForm = new QFormLayout;
    soundForm->addRow(tr("New mail &sound:"), m_sound);
    // The empty label puts the file field and its button in the column of the combo box above.
    soundForm->addRow(QString(), row(behaviour, {m_soundFile, browse}));
    b->addLayout(soundForm);
    b->addWidget(m_desktopNotification);
    b->addWidget(m_spellCheck);
    b->addWidget(m_checkDefault);
    b->addWidget(m_restrict);
    auto* remoteLabel = new QLabel(tr("Show remote &pictures in messages from these senders:"), behaviour);
    // The text box is not in a form row, which would link its label by itself; without the buddy
    // the label's shortcut would lead nowhere.
    remoteLabel->setBuddy(m_remoteSenders);
    b->addWidget(remoteLabel);
    b->addWidget(m_remoteSenders);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(who);
    layout->addWidget(fonts);
    layout->addWidget(behaviour);
    layout->addStretch();
    // Sets the starting state: "No sound" is selected, so the file field and Browse begin
    // disabled.
    soundFileEnabled();
}

void CGeneralSettingsPage::Load(const CMail& mail)
{
    m_sendName->setText(QString::fromStdString(mail.GetSendName()));
    // The address is kept as CMail's Name and the person's name as its SendName. Apply uses the
    // same pairing, and the two must change together.
    m_address->setText(QString::fromStdString(mail.GetName()));
    m_readFont->SetFont(QString::fromStdString(mail.GetReadPlaintextFontName()),
                        mail.GetReadPlaintextFontSize(), mail.GetReadPlaintextFontStyleFlags());
    m_writeFont->SetFont(QString::fromStdString(mail.GetWritePlaintextFontName()),
                         mail.GetWritePlaintextFontSize(), mail.GetWritePlaintextFontStyleFlags());
    m_markAsRead->setChecked(mail.GetMarkAsRead());
    m_markAsReadSeconds->setValue(mail.GetMarkAsReadSeconds());
    // Set directly because toggled fires only when the check state changes: loading "off" into a
    // box that is already off would leave the spin box enabled.
    m_markAsReadSeconds->setEnabled(mail.GetMarkAsRead());
    m_emptyTrash->setChecked(mail.GetEmptyTrash());
    m_cleanInbox->setChecked(mail.GetRemoveReadMail());
    m_cleanInboxDays->setValue(mail.GetRemoveReadMailDays());
    m_cleanInboxDays->setEnabled(mail.GetRemoveReadMail());
    // findData gives -1 for a value that is not in the list; max turns that into 0, "No sound",
    // and a later Apply stores this 0.
    m_sound->setCurrentIndex(std::max(0, m_sound->findData(mail.GetPlaySound())));
    m_soundFile->setText(QString::fromStdString(mail.GetPlaySoundFile()));
    m_desktopNotification->setChecked(mail.GetDesktopNotification());
    m_spellCheck->setChecked(mail.GetSpellCheck());
    m_checkDefault->setChecked(mail.GetCheckDefaultMailClient());
    m_restrict->setChecked(mail.GetRestrictEmail());
    QStringList senders;
    for (const std::string& a : mail.GetRemoteContentSenders())
        senders << QString::fromStdString(a);
    m_remoteSenders->setPlainText(senders.join(QLatin1Char('\n')));
}

// Writes every field, changed or not, so Load should have run first; otherwise the widgets'
// initial values would replace the settings. Names, addresses and the file path lose blanks at
// both ends.
void CGeneralSettingsPage::Apply(CMail& mail) const
{
    mail.SetSendName(m_sendName->text().trimmed().toStdString());
    mail.SetName(m_address->text().trimmed().toStdString());
    mail.SetReadPlaintextFontName(m_readFont->Family().toStdString());
    mail.SetReadPlaintextFontSize(m_readFont->SizeTenths());
    mail.SetReadPlaintextFontStyleFlags(m_readFont->StyleFlags());
    mail.SetWritePlaintextFontName(m_writeFont->Family().toStdString());
    mail.SetWritePlaintextFontSize(m_writeFont->SizeTenths());
    mail.SetWritePlaintextFontStyleFlags(m_writeFont->StyleFlags());
    mail.SetMarkAsRead(m_markAsRead->isChecked());
    // Written even while its check box is off, so the number is still there when the option is
    // turned on again. The days and the sound file are treated the same way.
    mail.SetMarkAsReadSeconds(m_markAsReadSeconds->value());
    mail.SetEmptyTrash(m_emptyTrash->isChecked());
    mail.SetRemoveReadMail(m_cleanInbox->isChecked());
    mail.SetRemoveReadMailDays(m_cleanInboxDays->value());
    mail.SetPlaySound(m_sound->currentData().toInt());
    mail.SetPlaySoundFile(m_soundFile->text().trimmed().toStdString());
    mail.SetDesktopNotification(m_desktopNotification->isChecked());
    mail.SetSpellCheck(m_spellCheck->isChecked());
    mail.SetCheckDefaultMailClient(m_checkDefault->isChecked());
    mail.SetRestrictEmail(m_restrict->isChecked());
    std::vector<std::string> senders;
    for (const QString& line : m_remoteSenders->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        senders.push_back(line.trimmed().toStdString());
    // The complete list is handed over, not the differences, so a sender deleted from the text box
    // is absent from it.
    mail.SetRemoteContentSenders(senders);
}
