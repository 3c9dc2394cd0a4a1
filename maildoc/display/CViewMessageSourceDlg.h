#pragma once
// "Message Source": the complete stored text of a message in a resizable window, read-only, with
// Copy and Select All in its context menu. The file belongs to the engine; the dialog only reads it.

#include "suite/CVDialog.h"
#include "suite/WindowMessages.h"

#include <QMargins>

class CRichEditBodyDisplay;

class CViewMessageSourceDlg : public CVDialog, public IMessageReceiver
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6056;
    static constexpr std::uint32_t kDisplayId = 7052;
    // The dialog's object name.
    static constexpr const char* kScriptName = "ViewMessageSourceDlg";

    // A file that cannot be read shows an empty text.
    explicit CViewMessageSourceDlg(const QString& sourceFile, QWidget* parent = nullptr);
    ~CViewMessageSourceDlg() override;

    int Run();

    CRichEditBodyDisplay* GetDisplay() const { return m_display; }
    // The distances kept between the dialog's client area and the text (pixels).
    QMargins GetMargins() const { return m_margins; }

    // The display's context menu commands (6601 Copy, 6602 Select All).
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QString m_sourceFile;
    CRichEditBodyDisplay* m_display = nullptr;
    bool m_initialised = false;
    QMargins m_margins;
};
