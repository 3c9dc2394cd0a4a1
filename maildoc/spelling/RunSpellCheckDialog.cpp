// The write window's spelling check of its body.

#include "spelling/CSpellCheckDlg.h"
#include "spelling/CSpellCheckSource.h"
#include "spelling/RunSpellCheckDialog.h"

#include "suite/VMessageBox.h"

#include <QTextEdit>

namespace {
// The body is the one text to check; the window's own source has handed it out already.
class CSingleTextSource : public CSpellCheckSource
{
public:
    explicit CSingleTextSource(QTextEdit* text) : m_text(text) {}
    void BeginSpellCheck() override { m_handedOut = false; }
    QTextEdit* GetNextSpellCheckControl() override
    {
        if (m_handedOut)
            return nullptr;
        m_handedOut = true;
        return m_text;
    }
    void EndSpellCheck() override { m_handedOut = false; }

private:
    QTextEdit* m_text;
    bool m_handedOut = false;
};
}  // namespace

bool RunSpellCheckDialog(QTextEdit* body, QWidget* parent, bool& problemFound)
{
    problemFound = false;
    if (!body)
        return true;
    CSingleTextSource source(body);
    CSpellCheckDlg dlg(&source, parent);
    const int result = dlg.DoModal();
    problemFound = dlg.IsProblemFound();
    return result == IDOK;
}
