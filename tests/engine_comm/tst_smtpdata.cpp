// What goes after DATA: Bcc fields removed, CRLF line ends, dot-stuffing, the 998-octet limit.

#include "engine/comm/SmtpData.h"

#include <QTest>

// Feeds raw messages to PrepareSmtpData and checks the exact bytes it produces, without any
// network. The rows of prepare pair an input with the full expected output, including the final
// dot line that ends the data. The refused rows expect false together with a non-empty error text.
// The last test covers the flag for bytes outside ASCII.
class TestSmtpData : public QObject
{
    Q_OBJECT

private slots:
    void prepare_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("plain message")
            << QByteArray("Subject: a\r\n\r\nbody\r\n") << QByteArray("Subject: a\r\n\r\nbody\r\n.\r\n");
        QTest::newRow("no final line break")
            << QByteArray("Subject: a\r\n\r\nbody") << QByteArray("Subject: a\r\n\r\nbody\r\n.\r\n");
        // Lines that begin with a dot gain one more, so "..x" becomes "...x", while the dot at the
        // end of "z." is left alone.
        QTest::newRow("dots stuffed") << QByteArray("S: a\r\n\r\n.\r\n..x\r\n.y\r\nz.\r\n")
                                      << QByteArray("S: a\r\n\r\n..\r\n...x\r\n..y\r\nz.\r\n.\r\n");
        QTest::newRow("bare LF and CR become CRLF")
            << QByteArray("S: a\n\nx\ry\n") << QByteArray("S: a\r\n\r\nx\r\ny\r\n.\r\n");
        // The folded line " c@x" goes with its field, and a tab before the colon does not hide the
        // name. The body line that looks like a Bcc field stays.
        QTest::newRow("Bcc with folding removed, in any case")
            << QByteArray("To: a@x\r\nbcc: b@x,\r\n c@x\r\nBCC\t: d@x\r\nSubject: s\r\n\r\nBcc: body\r\n")
            << QByteArray("To: a@x\r\nSubject: s\r\n\r\nBcc: body\r\n.\r\n");
        QTest::newRow("Resent-Bcc removed, Bcc-like names kept")
            << QByteArray("Resent-Bcc: r@x\r\nX-Bcc-Note: keep\r\nBccx: keep\r\n\r\nb\r\n")
            << QByteArray("X-Bcc-Note: keep\r\nBccx: keep\r\n\r\nb\r\n.\r\n");
        QTest::newRow("last header field is Bcc")
            << QByteArray("To: a@x\r\nBcc: b@x\r\n\r\nb\r\n") << QByteArray("To: a@x\r\n\r\nb\r\n.\r\n");
        // The limit does not count the CRLF, so this line takes 1000 bytes with its ending. One
        // more octet is refused below.
        QTest::newRow("exactly 998 octets")
            << QByteArray("S: a\r\n\r\n") + QByteArray(998, 'x') + "\r\n"
            << QByteArray("S: a\r\n\r\n") + QByteArray(998, 'x') + "\r\n.\r\n";
    }
    void prepare()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, data);
        TSmtpData out;
        std::string error;
        QVERIFY2(PrepareSmtpData(raw.toStdString(), out, error), error.c_str());
        QCOMPARE(QByteArray::fromStdString(out.data), data);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("999 octets") << QByteArray("S: a\r\n\r\n") + QByteArray(999, 'x') + "\r\n";
    }
    void refused()
    {
        QFETCH(QByteArray, raw);
        TSmtpData out;
        std::string error;
        QVERIFY(!PrepareSmtpData(raw.toStdString(), out, error));
        QVERIFY(!error.empty());
    }

    void eightBitIsNoticed()
    {
        TSmtpData out;
        std::string error;
        QVERIFY(PrepareSmtpData("S: a\r\n\r\nascii\r\n", out, error));
        QVERIFY(!out.eightBit);
        // The same output object is used again, so the flag must follow the new message.
        QVERIFY(PrepareSmtpData("S: a\r\n\r\n\xc3\xa4\r\n", out, error));
        QVERIFY(out.eightBit);
    }
};

QTEST_GUILESS_MAIN(TestSmtpData)
#include "tst_smtpdata.moc"
