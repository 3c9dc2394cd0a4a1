// Tab walks the host's dialogs in the order the eye reads them (the rule of tst_dialogfocus).

#include "FocusOrder.h"
#include "config/CMail.h"
#include "host/src/CMailSettingsDlg.h"
#include "host/src/CSwitchProfileDlg.h"
#include "suite/CAddAccountDlg.h"

#include <QtTest>
#include <functional>
#include <memory>

namespace {
using TMake = std::function<std::unique_ptr<QWidget>()>;
}
// QFETCH and addColumn need the type known to Qt's meta-type system, and the macro must stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TMake)

class TestHostDialogFocus : public QObject
{
    Q_OBJECT
private slots:
    // Load's result is ignored, as the profile may not exist yet; Save must succeed, since two of
    // the dialogs open this profile.
    void initTestCase()
    {
        CMail mail;
        mail.Load("focus");
        QVERIFY(mail.Save("focus"));
    }

    void tabFollowsTheReadingOrder_data()
    {
        // The rows carry factories instead of widgets, so each dialog is built inside its own run
        // and destroyed there.
        QTest::addColumn<TMake>("make");
        QTest::newRow("Switch Profile") << TMake([] {
            return std::make_unique<CSwitchProfileDlg>(QStringList{"focus", "work"}, QStringLiteral("focus"));
        });
        QTest::newRow("Mail Settings")
            << TMake([] { return std::make_unique<CMailSettingsDlg>(QStringLiteral("focus")); });
        QTest::newRow("Add Account") << TMake(
            [] { return std::make_unique<CAddAccountDlg>(QStringLiteral("focus")); });
    }
    void tabFollowsTheReadingOrder()
    {
        QFETCH(TMake, make);
        const std::unique_ptr<QWidget> w = make();
        // An empty answer means the order is right.
        const QString wrong = FocusOrder::Check(*w);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QTEST_MAIN(TestHostDialogFocus)
#include "tst_host_dialogfocus.moc"
