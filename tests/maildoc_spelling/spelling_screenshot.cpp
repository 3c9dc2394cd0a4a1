// Draws the spelling dialog stopped on a misspelled word, offscreen, into the PNG named by the
// first argument (default spelling.png).

#include "spelling/CSpellCheckDlg.h"
#include "spelling/CSpellCheckSource.h"

#include "suite/CStringTable.h"

#include <QApplication>
#include <QPixmap>
#include <QTextEdit>

namespace {
class COneText : public CSpellCheckSource
{
public:
    explicit COneText(QTextEdit* t) : m_text(t) {}
    void BeginSpellCheck() override { m_given = false; }
    QTextEdit* GetNextSpellCheckControl() override
    {
        QTextEdit* t = m_given ? nullptr : m_text;
        m_given = true;
        return t;
    }
    void EndSpellCheck() override {}

private:
    QTextEdit* m_text;
    bool m_given = false;
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CStringTable::AddTable(QStringLiteral(":/maildoc/strings/component.tsv"));
    QTextEdit body;
    body.setPlainText(QStringLiteral("Dear Jane,\n\nI recieve your mail and will answer soon.\n"));
    COneText source(&body);
    CSpellCheckDlg dlg(&source, nullptr);
    dlg.Init();
    dlg.show();
    app.processEvents();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("spelling.png");
    return dlg.grab().save(out) ? 0 : 1;
}
