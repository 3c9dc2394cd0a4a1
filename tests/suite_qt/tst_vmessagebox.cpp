/*
 * Tests a message box function that takes Win32-style flags and returns Win32-style result codes.
 * An answer pushed to the script is returned without a user, and the question is recorded for
 * later checks. With no answer waiting, the real QMessageBox opens and a prepared callback presses
 * its buttons. The script and the record are shared by the tests, so cleanup() empties both after
 * each test and each data row.
 */
#include "SuiteTestWorld.h"
#include "suite/VMessageBox.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

class TstVMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
    }

    void scriptedAnswersInOrderAndRecordsQuestions()
    {
        // The state of the check box travels as an extra bit in the result, so callers have to
        // separate it from the button's code.
        MessageBoxScript::Push(IDYES | MB_CHECKBOX_TICKED);
        MessageBoxScript::Push(IDCANCEL);
        QWidget owner;
        QCOMPARE(VMessageBox(&owner, "first?", "Caption", MB_YESNO | MB_ICONQUESTION, "Don't ask"),
                 IDYES | MB_CHECKBOX_TICKED);
        QCOMPARE(VMessageBox(nullptr, "second?", "Caption", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
        QCOMPARE(MessageBoxScript::Remaining(), 0);
        const auto asked = MessageBoxScript::AskedQuestions();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].text, QString("first?"));
        QCOMPARE(asked[0].checkBoxText, QString("Don't ask"));
        QCOMPARE(asked[0].type, MB_YESNO | MB_ICONQUESTION);
        // The first question was asked with an owner window and the second with null, and the
        // record keeps that difference.
        QVERIFY(asked[0].hadParent);
        QVERIFY(!asked[1].hadParent);
    }

    // The real dialog, answered from a timer: buttons and icon from the type flags, the result code,
    // and the check-box bit.
    void realBox_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("checkText");
        QTest::addColumn<int>("press"); // a QMessageBox::StandardButton, or 0 for Escape
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        const int yesNo = QMessageBox::Yes | QMessageBox::No;
        const int yesNoCancel = yesNo | QMessageBox::Cancel;
        // 0x24 is MB_YESNO (4) with MB_ICONQUESTION (0x20). Yes is 6, and the ticked box adds
        // 0x100, so the result is 0x106.
        QTest::newRow("yes, ticked") << 0x24u << "Remember" << int(QMessageBox::Yes) << true << (6 | 0x100)
                                     << yesNo << int(QMessageBox::Question);
        QTest::newRow("no, not ticked") << 0x24u << "Remember" << int(QMessageBox::No) << false << 7 << yesNo
                                        << int(QMessageBox::Question);
        // The tick is reported even when the box is cancelled: 2 with 0x100 gives 0x102.
        QTest::newRow("cancel, ticked") << 0x23u << "Remember" << int(QMessageBox::Cancel) << true
                                        << (2 | 0x100) << yesNoCancel << int(QMessageBox::Question);
        // Escape answers Cancel (2) where that button exists. The next row has no Cancel, and
        // there Escape answers No (7).
        QTest::newRow("escape on yes/no/cancel")
            << 0x23u << "" << 0 << false << 2 << yesNoCancel << int(QMessageBox::Question);
        QTest::newRow("escape on yes/no")
            << 0x24u << "" << 0 << false << 7 << yesNo << int(QMessageBox::Question);
        QTest::newRow("ok, warning") << 0x30u << "" << int(QMessageBox::Ok) << false << 1
                                     << int(QMessageBox::Ok) << int(QMessageBox::Warning);
        QTest::newRow("ok, information") << 0x40u << "" << int(QMessageBox::Ok) << false << 1
                                         << int(QMessageBox::Ok) << int(QMessageBox::Information);
    }
    void realBox()
    {
        QFETCH(uint, type);
        QFETCH(QString, checkText);
        QFETCH(int, press);
        QFETCH(bool, tick);
        QFETCH(int, expected);
        QFETCH(int, buttons);
        QFETCH(int, icon);
        bool seen = false, hadCheck = false, initiallyTicked = false;
        int shownButtons = 0, shownIcon = 0;
        // The call below blocks while the box is open, so the callback is prepared first. It
        // stores what it sees, and the checks run once the box has closed.
        AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
            seen = true;
            shownButtons = int(box->standardButtons());
            shownIcon = int(box->icon());
            hadCheck = box->checkBox() != nullptr;
            if (hadCheck) {
                initiallyTicked = box->checkBox()->isChecked();
                // The tick comes before the button, because pressing the button closes the box.
                if (tick)
                    box->checkBox()->click();
            }
            if (press)
                box->button(QMessageBox::StandardButton(press))->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        const int result = VMessageBox(nullptr, "Text", "Caption", type, checkText);
        // Shows that the real box did open; without this the other stored values would mean
        // nothing.
        QVERIFY(seen);
        QCOMPARE(shownButtons, buttons);
        QCOMPARE(shownIcon, icon);
        // An empty check text must give a box with no check box at all.
        QCOMPARE(hadCheck, !checkText.isEmpty());
        // The check box has to start cleared, so that a tick in the result comes from the user.
        QVERIFY(!initiallyTicked);
        QCOMPARE(result, expected);
    }
};

QTEST_MAIN(TstVMessageBox)
#include "tst_vmessagebox.moc"
