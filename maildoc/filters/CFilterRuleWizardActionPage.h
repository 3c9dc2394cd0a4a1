#pragma once
// The wizard's second page: what is done with a message that meets the conditions, and whether
// later rules still look at it. It is the folder dialog's client for the move and copy targets.
// UI thread only.

#include "maildoc/filters/CFilterRuleWizardPage.h"
#include "maildoc/folders/CSelectFolderClient.h"
#include "maileng/Types.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CFilterRuleWizardActionPage : public CFilterRuleWizardPage, public CSelectFolderClient
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 133;
    // The choices in page order: move, copy, delete, forward, reply, nothing.
    enum EChoice
    {
        kMove,
        kCopy,
        kDelete,
        kForward,
        kReply,
        kNothing,
    };
    static constexpr std::array<std::uint32_t, 6> kChoiceIds = {1030, 1031, 1035, 1036, 1037, 1054};
    static constexpr std::uint32_t IDC_MOVE_FOLDER = 1032, IDC_COPY_FOLDER = 1033, IDC_ADDRESSES = 1040,
                                   IDC_REPLY_FILE = 1038;
    static constexpr std::uint32_t IDC_MOVE_BROWSE = 1044, IDC_COPY_BROWSE = 1045, IDC_FORWARD_BROWSE = 1043,
                                   IDC_REPLY_BROWSE = 1039;
    static constexpr std::uint32_t IDC_STOP = 1052;

    CFilterRuleWizardActionPage(CFilterRule& rule, QWidget* parent = nullptr);

    int GetChoice() const;
    void SetChoice(int choice);
    QRadioButton* GetChoiceButton(int choice) const { return m_choices[std::size_t(choice)]; }
    QCheckBox* GetStopCheck() const { return m_stop; }
    QLineEdit* GetAddressesEdit() const { return m_addresses; }
    QLineEdit* GetReplyFileEdit() const { return m_replyFile; }
    QLineEdit* GetFolderEdit(bool copy) const { return copy ? m_copyName : m_moveName; }
    FolderID GetFolderID(bool copy) const { return copy ? m_copyFolder : m_moveFolder; }

    // The "..." buttons, as clicking them runs them.
    void OnBrowseFolder(bool copy);
    void OnBrowseAddresses();
    void OnBrowseReplyFile();

    // The folder dialog offers only folders that exist and take mail a rule can file.
    bool CanSelectFolder(FolderID folderId) override;

    void OnSetActive() override;
    bool OnWizardNext() override;
    void OnLeave() override;

private:
    void Load();
    void OnChoiceChanged();

    std::array<QRadioButton*, 6> m_choices{};
    QLineEdit* m_moveName;
    QLineEdit* m_copyName;
    QLineEdit* m_addresses;
    QLineEdit* m_replyFile;
    std::array<QPushButton*, 4> m_browse{}; // move, copy, forward, reply
    QCheckBox* m_stop;
    FolderID m_moveFolder = INVALID_FOLDER_ID;
    FolderID m_copyFolder = INVALID_FOLDER_ID;
};
