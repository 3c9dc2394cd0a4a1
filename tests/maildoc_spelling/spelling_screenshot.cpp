// Draws the spelling dialog stopped on the first problem of a text, offscreen, into the PNG named
// by the first argument (default spelling.png); the second argument, if any, is the text.

#include "maildoc/spelling/CSingleTextSource.h"
#include "maildoc/spelling/CSpellCheckDlg.h"
#include "suite/CStringTable.h"

#include <QApplication>
#include <QPixmap>
#include <QTextEdit>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CStringTable::AddTable(QStringLiteral(":/maildoc/strings/component.tsv"));
    QTextEdit body;
    body.setPlainText(argc > 2 ? QString::fromLocal8Bit(argv[2])
                               : QStringLiteral("Dear Jane,\n\nI recieve your mail and will answer soon.\n"));
    CSingleTextSource source(&body);
    CSpellCheckDlg dlg(&source, nullptr);
    dlg.Init();
    dlg.show();
    app.processEvents();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("spelling.png");
    return dlg.grab().save(out) ? 0 : 1;
}
