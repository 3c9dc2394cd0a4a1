#include <QtTest>
class TestMaileng : public QObject
{
    Q_OBJECT
};
QTEST_APPLESS_MAIN(TestMaileng)
#include "tst_maileng.moc"
