#pragma once
// The strip at the top of the preview pane: who sent the previewed message, to whom, its subject,
// and an "Attachments" button whose menu opens or saves one of its attachments.
// User-interface thread; the engine's attachment notifications arrive here through the consumer.

#include "maileng/CEngineWnd.h"
#include "maileng/Types.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class CAttachmentInfo;
class CMessageInfo;
class QMenu;
class QPushButton;

class CPreviewPaneHeaderBar : public QWidget, public CEngineWnd
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kControlId = 7026;
    static constexpr std::uint32_t kAttachmentsButtonId = 7028;
    static constexpr std::uint32_t kFirstAttachmentCommand = 60000;
    static constexpr std::uint32_t kEndAttachmentCommands = 65000;

    explicit CPreviewPaneHeaderBar(QWidget* parent = nullptr);
    ~CPreviewPaneHeaderBar() override;

    // Takes the texts, the attachment mark and the ids from the record (not kept).
    void SetMessage(const CMessageInfo* info);
    void Clear();

    const QString& GetFromText() const { return m_from; }
    const QString& GetToText() const { return m_to; }
    const QString& GetSubjectText() const { return m_subject; }
    FolderID GetFolderID() const { return m_folderId; }
    MessageID GetMessageID() const { return m_messageId; }
    QPushButton* GetAttachmentsButton() const { return m_button; }
    const QFont& GetBoldFont() const { return m_boldFont; }
    const QFont& GetNormalFont() const { return m_normalFont; }

    // One piece of text as painted: where it goes (before any ellipsis) and in which font.
    struct TTextPiece
    {
        QString text;
        QRect rect;
        bool bold = false;
    };
    // The area the texts are laid out in.
    QRect TextArea() const;
    // The labels and values in painting order, each placed after the one before (From, To on the
    // first line, Subject on the second; a label only with its value).
    std::vector<TTextPiece> LayoutTexts() const;
    // text cut at a word (or, for a single long word, a character) with an ellipsis to fit width.
    static QString ElideAtWord(const QFontMetrics& fm, const QString& text, int width);

    // The Attachments button was clicked: a new menu is filled by the enumeration that this starts.
    void OnAttachmentsClicked();
    // A command of the attachment menu (60000 + index) opens or saves that attachment after asking
    // how; other ids do nothing. False for ids that are not attachment commands.
    bool OnCommand(std::uint32_t id);
    // The menu exists only from a click to the end of its enumeration.
    QMenu* GetAttachmentMenu() const { return m_menu.get(); }
    // The records of the last enumeration; item i of the menu stands for element i.
    const std::vector<std::unique_ptr<CAttachmentInfo>>& GetAttachments() const { return m_attachments; }

    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void LayoutButton();
    void Redraw();
    void ShowAttachmentMenu();

    int m_buttonHeight = 0;
    int m_buttonWidth = 0;
    QFont m_boldFont;
    QFont m_normalFont;
    QPushButton* m_button = nullptr;
    std::unique_ptr<QMenu> m_menu;
    std::vector<std::unique_ptr<CAttachmentInfo>> m_attachments;
    QString m_from;
    QString m_to;
    QString m_subject;
    FolderID m_folderId = INVALID_FOLDER_ID;
    MessageID m_messageId = INVALID_MESSAGE_ID;
};
