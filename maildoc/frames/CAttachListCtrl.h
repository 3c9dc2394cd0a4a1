#pragma once
// The list inside the attachment strip: one line with an icon per attachment, "name (n KB)".
// Read-only in the read window (open, save); the write window's strip also adds and removes
// files. Each line's data is its attachment record; records the list made or was handed to keep
// are owned by it. User-interface thread.

#include <QIcon>
#include <QListWidget>
#include <cstdint>
#include <memory>
#include <vector>

class CAttachmentInfo;
class QMenu;

class CAttachListCtrl : public QListWidget
{
    Q_OBJECT
public:
    static constexpr std::uint32_t ID_ATTACH_OPEN = 6541;
    static constexpr std::uint32_t ID_ATTACH_SAVE_AS = 6543;
    static constexpr std::uint32_t ID_ATTACH_ADD = 6544;
    static constexpr std::uint32_t ID_ATTACH_REMOVE = 6545;

    explicit CAttachListCtrl(QWidget* parent = nullptr);
    ~CAttachListCtrl() override;

    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }

    // A line for a record someone else keeps.
    void AddAttachment(CAttachmentInfo* info);
    // A line for a record the list keeps from now on (one the engine handed over, for example).
    void AddOwnedAttachment(std::unique_ptr<CAttachmentInfo> info);
    // A line for a file on disk; the list keeps its record. Nothing when read-only.
    void AddFile(const QString& path);
    // Files dropped from the desktop, as the add dialog adds them. Nothing when read-only.
    void AddDroppedFiles(const QStringList& paths);
    // The add dialog: every chosen file that can be opened, in order; the first that cannot stops
    // the adding with a message. Nothing when read-only.
    void AddFilesWithDialog();
    // Removes the selected lines (and the records the list keeps). Nothing when read-only.
    void RemoveSelected();
    void GetAttachments(std::vector<CAttachmentInfo*>& list) const;
    void RemoveAll();
    int GetCount() const { return count(); }
    void SelectAll() { selectAll(); }

    // Opens / saves each selected attachment.
    void OpenSelected();
    void SaveSelected();
    void OpenWithQuestion(CAttachmentInfo* info);

    // "%s (%lu KB)": the size in whole kilobytes, at least 1.
    static QString LineText(const CAttachmentInfo& info);
    CAttachmentInfo* Attachment(int line) const;

    // The context menu for a right click at pos (list coordinates): the line hit becomes the only
    // selection. Null when it would offer nothing. Each action's data is its command id.
    std::unique_ptr<QMenu> CreateContextMenu(const QPoint& pos);
    void OnMenuCommand(std::uint32_t id);

    const QString& AddFolder() const { return m_addFolder; }
    const QString& SaveFolder() const { return m_saveFolder; }

signals:
    void attachmentAdded();
    void attachmentRemoved();

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Each file that can be read, in order, up to the first that cannot (which is shown).
    void AddReadableFiles(const QStringList& paths);
    // A file attached from disk that can no longer be read is shown and left alone.
    bool CheckStillReadable(const CAttachmentInfo& info);
    void AppendLine(CAttachmentInfo* info);
    QIcon LineIcon() const;

    bool m_readOnly = false;
    QString m_addFolder;
    QString m_saveFolder;
    std::vector<std::unique_ptr<CAttachmentInfo>> m_owned;
    QIcon m_icon;
};
