#pragma once
// Shows a plain-text body in a read-only text view, in the reading font of the profile's mail
// settings (applied afresh at every show, so a changed setting shows at the next show or Refresh).
// User-interface thread.

#include "maildoc/display/CBodyDisplay.h"

#include <QPlainTextEdit>
#include <functional>

class CMail;

class CRichEditBodyDisplay : public QPlainTextEdit, public CBodyDisplay
{
public:
    // Where the reading font's settings come from; by default the open profile's (may be null).
    using MailSettings = std::function<const CMail*()>;

    explicit CRichEditBodyDisplay(QObject* commandWnd, QWidget* parent = nullptr);

    // The file's bytes as UTF-8 (the store writes bodies so); a zero byte shows as U+FFFD rather
    // than ending the text.
    void ShowFile(QString path) override;
    // A stored message's bytes as they are: as UTF-8 where they are valid UTF-8, otherwise in the
    // charset the message declares (its first charset parameter), else as Latin-1, so every byte
    // shows as a character. An unreadable file shows empty.
    void ShowRawFile(const QString& path);
    void ShowLockedNotice() override;
    void ShowEmpty() override;
    void Refresh() override;
    QWidget* GetDisplayWnd() override { return this; }
    void FocusDisplay() override;
    bool HasFocus() const override;
    bool CanCut() const override { return false; }
    void Cut() override {}
    bool CanCopy() const override;
    void Copy() override;
    bool CanPaste() const override { return false; }
    void Paste() override {}
    bool CanSelectAll() const override { return true; }
    void SelectAll() override;

    void SetMailSettings(MailSettings source) { m_settings = std::move(source); }
    const QString& GetCurrentFile() const { return m_currentFile; }
    bool IsLocked() const { return m_locked; }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    // A right click neither moves the caret nor changes the selection.
    void mousePressEvent(QMouseEvent* e) override;

private:
    void SetReadFont();
    void ReplaceText(const QString& text);

    MailSettings m_settings;
    QString m_currentFile;
    bool m_locked = false;
};
