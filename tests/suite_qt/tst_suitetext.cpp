// The suite's small text helpers: DDE open commands, mailto detection, trimming, menu titles.
#include "suite/CStringParser.h"
#include "suite/CURL.h"
#include "suite/CVMenu.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>

class TstSuiteText : public QObject
{
    Q_OBJECT
private slots:
    void ddeOpenCommand_data()
    {
        QTest::addColumn<QString>("command");
        // The size of the receiving buffer in characters. Most rows use a value far above their
        // text, so it does not decide the outcome.
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("argument");
        // The quotes belong to the argument and are handed back with it.
        QTest::newRow("quoted") << "[open(\"mailto:a@b.c\")]" << 2048 << true << "\"mailto:a@b.c\"";
        QTest::newRow("upper case") << "[OPEN(\"x\")]" << 2048 << true << "\"x\"";
        QTest::newRow("mixed case") << "[oPeN(\"x\")]" << 2048 << true << "\"x\"";
        QTest::newRow("blanks everywhere") << "  [ open ( \"x\" ) ]  " << 2048 << true << "\"x\"";
        QTest::newRow("tab and newline") << "[open\t(\"x\")]\n" << 2048 << true << "\"x\"";
        // Without quotes the argument runs to the last closing parenthesis before the bracket, so
        // the inner "(hi)" survives.
        QTest::newRow("unquoted with parentheses")
            << "[open(mailto:a@b.c?subject=(hi))]" << 2048 << true << "mailto:a@b.c?subject=(hi)";
        // A closing parenthesis between quotes does not end the argument.
        QTest::newRow("quoted with parentheses")
            << "[open(\"mailto:x?subject=a)b\")]" << 2048 << true << "\"mailto:x?subject=a)b\"";
        // An empty argument succeeds with an empty string. The failing rows give an empty string
        // too, so the returned flag is what separates them.
        QTest::newRow("empty argument") << "[open()]" << 2048 << true << "";
        QTest::newRow("two commands") << "[open(\"a\")][open(\"b\")]" << 2048 << false << "";
        QTest::newRow("other verb") << "[print(\"x\")]" << 2048 << false << "";
        QTest::newRow("longer verb") << "[opened(\"x\")]" << 2048 << false << "";
        QTest::newRow("no parentheses") << "[open\"x\"]" << 2048 << false << "";
        QTest::newRow("no brackets") << "open(\"x\")" << 2048 << false << "";
        QTest::newRow("no closing bracket") << "[open(\"x\")" << 2048 << false << "";
        QTest::newRow("no closing parenthesis") << "[open(\"x\"]" << 2048 << false << "";
        QTest::newRow("unterminated quote") << "[open(\"x)]" << 2048 << false << "";
        QTest::newRow("text after") << "[open(\"x\")] more" << 2048 << false << "";
        QTest::newRow("empty") << "" << 2048 << false << "";
        // The room of a buffer of max characters, its terminator included.
        QTest::newRow("fits") << "[open(\"abc\")]" << 6 << true << "\"abc\"";
        QTest::newRow("does not fit") << "[open(\"abc\")]" << 5 << false << "";
    }
    void ddeOpenCommand()
    {
        QFETCH(QString, command);
        QFETCH(int, max);
        QFETCH(bool, ok);
        QFETCH(QString, argument);
        // Starts with old text to prove that a refused command empties the output instead of
        // leaving it as it was.
        QString out = "left over";
        QCOMPARE(CStringParser::GetDDEOpenCommand(command, out, max), ok);
        QCOMPARE(out, argument);
    }

    void trim()
    {
        // Each function takes away the whole run of the given character, at its own end of the
        // text.
        QCOMPARE(CStringParser::TrimLeft("\"\"x\"\"", '"'), QString("x\"\""));
        QCOMPARE(CStringParser::TrimRight("\"\"x\"\"", '"'), QString("\"\"x"));
        // A text made up of nothing but the trimmed character ends up empty.
        QCOMPARE(CStringParser::TrimRight(CStringParser::TrimLeft("\"\"\"", '"'), '"'), QString());
        // A blank is kept, since the quote is the character asked for.
        QCOMPARE(CStringParser::TrimLeft(" x", '"'), QString(" x"));
    }

    void isMailTo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mailto");
        QTest::newRow("lower") << "mailto:a@b.c" << true;
        QTest::newRow("upper") << "MAILTO:A@B.C" << true;
        QTest::newRow("mixed, scheme only") << "MaIlTo:" << true;
        QTest::newRow("no colon") << "mailto" << false;
        QTest::newRow("blank for colon") << "mailto a@b.c" << false;
        QTest::newRow("leading blank") << " mailto:a@b.c" << false;
        QTest::newRow("other scheme") << "https://example.org" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dotted capital I") << QString::fromUtf8("MA\u0130LTO:a") << false;
        QTest::newRow("dotless i") << QString::fromUtf8("ma\u0131lto:a") << false;
        // These are separate code points that become ordinary letters under compatibility
        // normalization, so the scheme must be compared without it.
        QTest::newRow("full-width letters")
            << QString::fromUtf8("\uff4d\uff41\uff49\uff4c\uff54\uff4f:a") << false;
        QTest::newRow("accented o") << QString::fromUtf8("mailt\u00f6:a") << false;
        // Just the scheme has to be ASCII; what follows the colon does not matter.
        QTest::newRow("non-ASCII after the scheme")
            << QString::fromUtf8("mailto:j\u00fcrgen@b\u00fccher.de") << true;
    }
    void isMailTo()
    {
        QFETCH(QString, text);
        QFETCH(bool, mailto);
        QCOMPARE(CURL::IsMailTo(text), mailto);
    }

    void removeAmpersand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::newRow("mnemonic") << "&File"
                                  << "File";
        QTest::newRow("inside") << "Ne&w Mail"
                                << "New Mail";
        QTest::newRow("literal") << "Save && Quit"
                                 << "Save & Quit";
        // Read from the left, the first two ampersands make one literal "&" and the third marks
        // the x, which leaves "&x".
        QTest::newRow("literal then mnemonic") << "&&&x"
                                               << "&x";
        // An ampersand with nothing after it is dropped.
        QTest::newRow("trailing") << "x&"
                                  << "x";
        QTest::newRow("none") << "Tools"
                              << "Tools";
    }
    void removeAmpersand()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(CVMenu::RemoveAmpersand(text), plain);
    }

    void findSubMenu()
    {
        QMenuBar bar;
        // It comes before the real submenu, so a search that stops at the first matching title
        // would miss the menu.
        bar.addAction("File"); // a plain entry with the title is no submenu
        QMenu* file = bar.addMenu("&File");
        QMenu* tools = bar.addMenu("T&ools");
        QMenu* newMenu = file->addMenu("&New");
        file->addSeparator();
        QAction* quit = file->addAction("E&xit");
        // Stores the command's id in the action, which is how the search by id below finds it.
        quit->setData(57665u);

        QCOMPARE(CVMenu::FindSubMenu(&bar, "File"), file);
        QCOMPARE(CVMenu::FindSubMenu(&bar, "&File"), file);
        // The mnemonic marker is ignored in the title asked for as well as in the menu's own,
        // wherever it stands.
        QCOMPARE(CVMenu::FindSubMenu(&bar, "Fi&le"), file);
        QCOMPARE(CVMenu::FindSubMenu(&bar, "Tools"), tools);
        // Upper and lower case do matter.
        QCOMPARE(CVMenu::FindSubMenu(&bar, "file"), nullptr);
        QCOMPARE(CVMenu::FindSubMenu(&bar, "Edit"), nullptr);
        QCOMPARE(CVMenu::FindSubMenu(file, "New"), newMenu);
        // The casts choose between the menu bar and menu overloads, which a bare nullptr could not
        // do. Both give null for a null menu.
        QCOMPARE(CVMenu::FindSubMenu(static_cast<QMenuBar*>(nullptr), "File"), nullptr);
        QCOMPARE(CVMenu::FindSubMenu(static_cast<QMenu*>(nullptr), "File"), nullptr);

        // "New" is at 0, the separator at 1 and "Exit" at 2.
        QCOMPARE(CVMenu::FindMenuItemPos(file, "Exit"), 2); // the separator counts
        // With an empty title the entry is found by its id.
        QCOMPARE(CVMenu::FindMenuItemPos(file, QString(), 57665u), 2);
        QCOMPARE(CVMenu::FindMenuItemPos(file, "Open"), -1);
        QCOMPARE(CVMenu::FindMenuItemPos(file, QString(), 1u), -1);
    }
};

QTEST_MAIN(TstSuiteText)
#include "tst_suitetext.moc"
