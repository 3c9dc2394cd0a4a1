#pragma once
// The profile-wide mail settings: who the user is, fonts, reading, cleaning up, sound, spelling,
// the default-client check, the e-mail restriction and the senders whose remote pictures show.

#include <QWidget>

class CFontChooser;
class CMail;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

class CGeneralSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit CGeneralSettingsPage(QWidget* parent = nullptr);
    void Load(const CMail& mail);
    void Apply(CMail& mail) const;

    CFontChooser* ReadFont() const { return m_readFont; }
    CFontChooser* WriteFont() const { return m_writeFont; }

private:
    QLineEdit* m_sendName;
    QLineEdit* m_address;
    CFontChooser* m_readFont;
    CFontChooser* m_writeFont;
    QCheckBox* m_markAsRead;
    QSpinBox* m_markAsReadSeconds;
    QCheckBox* m_emptyTrash;
    QCheckBox* m_cleanInbox;
    QSpinBox* m_cleanInboxDays;
    QComboBox* m_sound;
    QLineEdit* m_soundFile;
    QCheckBox* m_desktopNotification;
    QCheckBox* m_spellCheck;
    QCheckBox* m_checkDefault;
    QCheckBox* m_restrict;
    QPlainTextEdit* m_remoteSenders;
};
