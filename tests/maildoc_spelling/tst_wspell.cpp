// The checker over the installed American English dictionary: what it reports and where, what it
// passes over in a mail, its corrections (which its host must be able to follow event by event),
// and the lexicon files of the user and of the suite.

#include "maildoc/spelling/CWSpell.h"
#include "maildoc/spelling/SpellDictionaries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Follows the checker as the dialog does: records each problem and mirrors each correction into a
// copy of the text, so a test sees whether the host's text would end up as the checker's.
class CHost
{
public:
    explicit CHost(CWSpell& spell) : m_spell(spell)
    {
        QObject::connect(&spell, &CWSpell::Event, [this](int id, qint32 param) { OnEvent(id, param); });
    }
    void Check(const QString& text)
    {
        m_mirror = text;
        m_spell.SetText(text);
        m_spell.Start();
    }
    // "kind word@offset>replacement" of the problem shown now; empty at the end of the text.
    QString Shown() const { return m_last; }
    bool AtEnd() const { return m_end; }
    // Every problem from here on, each ignored once.
    QStringList IgnoreToEnd()
    {
        QStringList seen;
        for (int guard = 0; !m_end && guard < 100; ++guard) {
            seen << m_last;
            m_spell.Ignore();
            m_spell.Continue();
        }
        return seen;
    }
    const QString& Mirror() const { return m_mirror; }
    QList<int> Events() const { return m_events; }

private:
    void OnEvent(int id, qint32 param)
    {
        m_events << id;
        m_end = id == CWSpell::SE_END_OF_TEXT;
        switch (id) {
        case CWSpell::SE_END_OF_TEXT:
            m_last.clear();
            break;
        case CWSpell::SE_REPLACE_TEXT:
            m_mirror.replace(m_spell.GetReplacedOffset(), m_spell.GetReplacedText().size(),
                             m_spell.GetReplacementText());
            break;
        case CWSpell::SE_REPLACE_PROBLEM_WORD:
            m_mirror.replace(m_spell.GetProblemOffset(), m_spell.GetProblemWord().size(),
                             m_spell.GetReplacementWord());
            break;
        case CWSpell::SE_DELETE_WORD:
            m_mirror.replace(param, m_spell.GetProblemWord().size(), QString());
            break;
        default:
            m_last = QStringLiteral("%1 %2@%3>%4")
                         .arg(id)
                         .arg(m_spell.GetProblemWord())
                         .arg(m_spell.GetProblemOffset())
                         .arg(m_spell.GetReplacementWord());
            break;
        }
    }

    CWSpell& m_spell;
    QString m_mirror;
    QString m_last;
    bool m_end = false;
    QList<int> m_events;
};

QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

class TestWSpell : public QObject
{
    Q_OBJECT
    QStringList m_dirs = SpellDictionaries::SearchDirs();

    // Every problem a fresh checker over these lexicon files reports in the text, each ignored.
    QStringList Problems(const QString& text, const QString& lexiconFiles = QString()) const
    {
        CWSpell spell(m_dirs);
        spell.SetUserLexiconFiles(lexiconFiles);
        CHost host(spell);
        host.Check(text);
        QStringList seen = host.IgnoreToEnd();
        if (host.Mirror() != text)
            seen << QStringLiteral("text changed: ") + host.Mirror();
        return seen;
    }

private slots:
    void initTestCase()
    {
        CWSpell spell(m_dirs);
        QVERIFY2(spell.HasDictionary(), "the en_US dictionary (hunspell-en-us) must be installed");
        QCOMPARE(spell.GetDictionaryName(), QStringLiteral("en_US"));
    }

    void problems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("problems");
        const QStringList none;
        QTest::newRow("correct prose") << "The quick brown fox jumps over the lazy dog.\nYours, Jane" << none;
        QTest::newRow("misspelling") << "I recieve mail" << QStringList{"1 recieve@2>recieve"};
        QTest::newRow("quoted lines")
            << "Hello teh\n> I recieve\n  >> wrng quoting\nend" << QStringList{"1 teh@6>teh"};
        QTest::newRow("forwarded message") << "See thiss\n\n-----Original Message-----\nFrom: Zorblax\nwrng"
                                           << QStringList{"1 thiss@4>thiss"};
        QTest::newRow("addresses, URLs, paths")
            << "Write to jdoe@exmple.org, see http://exmple.org/pth?q=wrds (<https://x.invalid/qqq>) or "
               "www.exmple.com and mailto:bbob@x.invalid, ~/docz and /usr/shre/hunspel."
            << none;
        QTest::newRow("numbers") << "It costs 1,000.50 at 12:30 on 2026-12-22, 3 items, #42, $7" << none;
        QTest::newRow("words with digits")
            << "the 2nd and 21st of 10th, abc123 here" << QStringList{"2 abc123@26>abc123"};
        QTest::newRow("apostrophes") << "don't, it's John's, don\u2019t, students' 'quoted' cann't"
                                     << QStringList{"1 cann't@46>cann't"};
        // The American dictionary spells these without accents; the user's own may have them.
        QTest::newRow("non-ASCII words")
            << "caf\u00e9 na\u00efve teh"
            << QStringList{"1 caf\u00e9@0>caf\u00e9", "1 na\u00efve@5>na\u00efve", "1 teh@11>teh"};
        QTest::newRow("outside the basic plane") << "\U0001F600 teh" << QStringList{"1 teh@3>teh"};
        QTest::newRow("hyphens and slashes part words")
            << "well-known e-mail and/or wrng-up" << QStringList{"1 wrng@25>wrng"};
        QTest::newRow("capitalization")
            << "on monday in america, nasa"
            << QStringList{"5 monday@3>Monday", "5 america@13>America", "5 nasa@22>NASA"};
        QTest::newRow("mixed case") << "tHe cat" << QStringList{"3 tHe@0>the"};
        QTest::newRow("double word") << "the the cat" << QStringList{"4 the@4>"};
        QTest::newRow("double word across case and line")
            << "The the\nthe end" << QStringList{"4 the@4>", "4 the@8>"};
        QTest::newRow("no double across punctuation") << "the. The end, end" << none;
        QTest::newRow("no double across a paragraph") << "the\n\nthe" << none;
        QTest::newRow("no double with a quoted line") << "> the\nthe" << none;
    }
    // What is reported, in order, with its position and proposed replacement; what a mail holds
    // that is not the writer's prose is passed over.
    void problems()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, problems);
        QCOMPARE(Problems(text).join(" | "), problems.join(" | "));
    }

    void suggestions()
    {
        CWSpell spell(m_dirs);
        CHost host(spell);
        host.Check(QStringLiteral("I recieve"));
        spell.Suggest();
        QVERIFY(spell.GetSuggestionCount() > 0);
        QCOMPARE(spell.GetSuggestion(0), QStringLiteral("receive"));
        QCOMPARE(spell.GetSuggestion(spell.GetSuggestionCount()), QString());
        host.Check(QStringLiteral("na\u00efve"));
        spell.Suggest();
        QStringList all;
        for (short i = 0; i < spell.GetSuggestionCount(); ++i)
            all << spell.GetSuggestion(i);
        QVERIFY2(all.contains(QStringLiteral("naive")), qPrintable(all.join(',')));
        host.Check(QStringLiteral("hello"));
        QVERIFY(host.AtEnd());
        QCOMPARE(host.Events().size(), 3); // the two problems above, then straight to the end
    }

    void corrections_data()
    {
        QTest::addColumn<QString>("text");
        // Per problem: "c:word" change to word, "a:word" change all, "d" delete, "i" ignore, "u" undo.
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("result");
        QTest::newRow("shorter then longer")
            << "pls recieve teh mail" << QStringList{"c:please", "c:get", "c:the"} << "please get the mail";
        QTest::newRow("non-ASCII replacement")
            << "a cafe\u0301 teh" << QStringList{"c:caf\u00e9", "c:the"} << "a caf\u00e9 the";
        QTest::newRow("change all, later ones only")
            << "teh a, teh b. Teh c teh" << QStringList{"i", "a:the", "c:The"} << "teh a, the b. The c the";
        QTest::newRow("change all leaves quoted lines")
            << "teh x\n> teh\nteh" << QStringList{"a:the"} << "the x\n> teh\nthe";
        QTest::newRow("delete a doubled word") << "the the cat" << QStringList{"d"} << "the cat";
        QTest::newRow("delete before punctuation") << "see you you." << QStringList{"d"} << "see you.";
        QTest::newRow("delete at a line start") << "to\nto be" << QStringList{"d"} << "to\nbe";
        QTest::newRow("delete at the end") << "it is is" << QStringList{"d"} << "it is";
        QTest::newRow("undo a change")
            << "recieve teh" << QStringList{"c:get", "u", "i", "c:the"} << "recieve the";
        QTest::newRow("undo a change all")
            << "teh teh. teh" << QStringList{"a:the", "u", "c:thee", "i", "i"} << "thee teh. teh";
        QTest::newRow("undo a deletion")
            << "the the cat teh" << QStringList{"d", "u", "i", "i"} << "the the cat teh";
    }
    // Each correction reaches the host as events it can follow: after corrections of other lengths
    // the host's text is the checker's, and both are what the user chose.
    void corrections()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, actions);
        QFETCH(QString, result);
        CWSpell spell(m_dirs);
        CHost host(spell);
        host.Check(text);
        for (const QString& a : actions) {
            QVERIFY2(!host.AtEnd(), qPrintable("ended before " + a));
            if (a.startsWith("c:") || a.startsWith("a:")) {
                spell.SetReplacementWord(a.mid(2));
                a[0] == 'c' ? spell.Change() : spell.ChangeAll();
            } else if (a == "d") {
                QCOMPARE(spell.DeleteWord(), spell.GetProblemOffset());
            } else if (a == "u") {
                QVERIFY(spell.GetCanUndo());
                spell.Undo();
            } else {
                spell.Ignore();
            }
            spell.Continue();
            QCOMPARE(host.Mirror(), spell.GetText());
        }
        QVERIFY2(host.AtEnd(), qPrintable("still at " + host.Shown()));
        QCOMPARE(spell.GetText(), result);
        QCOMPARE(host.Mirror(), result);
    }

    void ignoreAllIsExactAndForThisCheck()
    {
        CWSpell spell(m_dirs);
        CHost host(spell);
        host.Check(QStringLiteral("Zorblax and zorblax and Zorblax"));
        QCOMPARE(host.Shown(), QStringLiteral("1 Zorblax@0>Zorblax"));
        spell.IgnoreAll();
        spell.Continue();
        QCOMPARE(host.IgnoreToEnd(), QStringList{"1 zorblax@12>zorblax"});
        // A new text of the same check still ignores it; a new checker does not.
        host.Check(QStringLiteral("Zorblax"));
        QVERIFY(host.AtEnd());
        QCOMPARE(Problems(QStringLiteral("Zorblax")).size(), 1);
    }

    // Added words go to the named user file and are known to the next checker that reads it; the
    // suite's supplement is read from its resource; a change entry is offered as "consider changing".
    void userLexicon()
    {
        QTemporaryDir tmp;
        // A profile's name may hold the comma that parts the list of files.
        const QString dict = tmp.filePath(QStringLiteral("pro,file/userdict.dic"));
        const QString files = dict + QStringLiteral(",vtrlsupl.tlx");
        {
            CWSpell spell(m_dirs);
            spell.SetUserLexiconFiles(files);
            CHost host(spell);
            host.Check(QStringLiteral("Zorblax uses Vantoric MailBox and irregardless"));
            QCOMPARE(host.Shown(), QStringLiteral("1 Zorblax@0>Zorblax"));
            QCOMPARE(spell.AddToLexicon(dict, QStringLiteral("Zorblax"), CWSpell::kActionIgnore, QString()),
                     CWSpell::kOk);
            // Meanwhile another instance adds a word of its own, which must survive this one's save.
            QFile other(dict);
            QVERIFY(other.open(QIODevice::Append));
            other.write("Quuxle\n");
            other.close();
            QCOMPARE(spell.AddToLexicon(dict, QStringLiteral("na\u00efvet\u00e9"), CWSpell::kActionIgnore,
                                        QString()),
                     CWSpell::kOk);
            QCOMPARE(spell.AddToLexicon(dict, QStringLiteral("irregardless"), CWSpell::kActionChange,
                                        QStringLiteral("regardless")),
                     CWSpell::kOk);
            spell.Continue();
            QCOMPARE(host.IgnoreToEnd(), QStringList{"6 irregardless@34>regardless"});
            // Only the user's file is written; the suite's lexicon is not the user's to change.
            QCOMPARE(spell.AddToLexicon(QStringLiteral("vtrlsupl.tlx"), QStringLiteral("Qwzx"),
                                        CWSpell::kActionIgnore, QString()),
                     CWSpell::kCannotSave);
        }
        QCOMPARE(ReadAll(dict),
                 QStringLiteral("Zorblax\nQuuxle\nna\u00efvet\u00e9\nirregardless\tregardless\n"));
        QCOMPARE(QFile(dict).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        QCOMPARE(Problems(QStringLiteral("ZORBLAX and Zorblax, irregardless Qwzx na\u00efvet\u00e9 Quuxle"),
                          files),
                 (QStringList{"6 irregardless@21>regardless", "1 Qwzx@34>Qwzx"}));
        QCOMPARE(Problems(QStringLiteral("Vantoric")), QStringList{"1 Vantoric@0>Vantoric"});
    }

    // A dictionary file that cannot be written still has the word accepted for this check, and
    // says that it was not saved; what the file held is kept.
    void userLexiconCannotBeSaved()
    {
        QTemporaryDir tmp;
        const QString blocker = tmp.filePath(QStringLiteral("notadir"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Keepme\n");
        f.close();
        const QString dict = blocker + QStringLiteral("/userdict.dic");
        CWSpell spell(m_dirs);
        spell.SetUserLexiconFiles(dict);
        CHost host(spell);
        host.Check(QStringLiteral("Zorblax, Zorblax"));
        QCOMPARE(spell.AddToLexicon(dict, QStringLiteral("Zorblax"), CWSpell::kActionIgnore, QString()),
                 CWSpell::kCannotSave);
        spell.Continue();
        QVERIFY(host.AtEnd());
        QCOMPARE(ReadAll(blocker), QStringLiteral("Keepme\n"));
        QCOMPARE(spell.AddToLexicon(dict, QString(), CWSpell::kActionIgnore, QString()),
                 CWSpell::kBadArgument);
    }

    void noDictionary()
    {
        QTemporaryDir empty;
        CWSpell spell({empty.path()});
        QVERIFY(!spell.HasDictionary());
        CHost host(spell);
        spell.SetText(QStringLiteral("teh"));
        QCOMPARE(spell.Start(), CWSpell::kNoDictionary);
        QVERIFY(host.Events().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWSpell)
#include "tst_wspell.moc"
