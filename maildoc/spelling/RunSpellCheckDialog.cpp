// The write window's spelling check of its body.

#include "maildoc/spelling/RunSpellCheckDialog.h"

#include "maildoc/spelling/CSingleTextSource.h"
#include "maildoc/spelling/CSpellCheckDlg.h"
#include "suite/VMessageBox.h"
#include "suite/WaitCursor.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <memory>

bool RunSpellCheckDialog(QTextEdit* body, QWidget* parent, bool& problemFound)
{
    problemFound = false;
    if (!body)
        return true;
    // The write window's own source has handed out its body already; the dialog gets it again
    // from a source of its own.
    CSingleTextSource source(body);
    std::unique_ptr<CSpellCheckDlg> dlg;
    {
        // Loading the dictionary takes a moment the user should see.
        const CWaitCursor wait;
        dlg = std::make_unique<CSpellCheckDlg>(&source, parent);
    }
    const int result = dlg->DoModal();
    problemFound = dlg->IsProblemFound();
    return result == IDOK;
}
