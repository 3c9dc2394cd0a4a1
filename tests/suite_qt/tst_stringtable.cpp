/*
 * Tests a table of numbered texts loaded from tab-separated files. Table() writes a file into a
 * temporary directory, AddTable() reads it, and Load() and Has() then look an id up across the
 * tables added so far. That list of tables is shared by the whole process, so cleanup() removes
 * the files' tables after each test; otherwise ids from one test could answer in the next.
 */
#include "SuiteTestWorld.h"
#include "suite/CStringTable.h"

#include <QTemporaryDir>
#include <QTest>

class TstStringTable : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString Table(const char* name, const QByteArray& text)
    {
        QString path = m_dir.filePath(name);
        WriteWhole(path, text);
        return path;
    }

private slots:
    void cleanup()
    {
        // Covers the file names used by all tests here, so some of the paths were not added by the
        // test that just ran.
        for (const char* n : {"a.tsv", "b.tsv", "crlf.tsv"})
            CStringTable::RemoveTable(m_dir.filePath(n));
    }

    void escapesCommentsAndDamagedLines()
    {
        // In the C++ literals "\\n" writes a backslash and an n, which the table has to turn into
        // a line break. The two damaged lines must not stop the lines after them from loading.
        QVERIFY(CStringTable::AddTable(Table("a.tsv", "# comment\n"
                                                      "100\tplain\n"
                                                      "101\tline one\\nline two\\ttab \\\\ back\n"
                                                      "not a line\n"
                                                      "\tno id\n"
                                                      "102\t\n"
                                                      "103\tüñí €\n")));
        QCOMPARE(CStringTable::Load(100), QString("plain"));
        QCOMPARE(CStringTable::Load(101), QString("line one\nline two\ttab \\ back"));
        // Load() gives an empty string both for id 102, whose text is empty, and for id 999, which
        // does not exist. Has() tells them apart.
        QVERIFY(CStringTable::Has(102));
        QCOMPARE(CStringTable::Load(102), QString());
        QCOMPARE(CStringTable::Load(103), QString("üñí €"));
        QVERIFY(!CStringTable::Has(999));
        QCOMPARE(CStringTable::Load(999), QString());
    }

    void crlfLineEndsDoNotReachTheTexts()
    {
        QVERIFY(CStringTable::AddTable(Table("crlf.tsv", "200\tfirst\r\n201\tsecond\r\n")));
        QCOMPARE(CStringTable::Load(200), QString("first"));
        QCOMPARE(CStringTable::Load(201), QString("second"));
    }

    // Like a resource chain: the table added first answers; removing it uncovers the next.
    void searchedInOrderAdded()
    {
        const QString a = Table("a.tsv", "1\tfrom a\n");
        const QString b = Table("b.tsv", "1\tfrom b\n2\tonly b\n");
        QVERIFY(CStringTable::AddTable(a));
        QVERIFY(CStringTable::AddTable(b));
        QCOMPARE(CStringTable::Load(1), QString("from a"));
        QCOMPARE(CStringTable::Load(2), QString("only b"));
        // Adding a table again reloads it in its place, once.
        WriteWhole(a, "1\tfrom a again\n");
        // Had the table moved to the end of the search order, id 1 would now give "from b".
        QVERIFY(CStringTable::AddTable(a));
        QCOMPARE(CStringTable::Load(1), QString("from a again"));
        // One removal is enough to uncover b.tsv, which shows that adding a.tsv twice left no
        // second copy.
        CStringTable::RemoveTable(a);
        QCOMPARE(CStringTable::Load(1), QString("from b"));
        QVERIFY(!CStringTable::AddTable(m_dir.filePath("missing.tsv")));
    }
};

QTEST_MAIN(TstStringTable)
#include "tst_stringtable.moc"
