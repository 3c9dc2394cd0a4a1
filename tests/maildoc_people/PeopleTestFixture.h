#pragma once
// What the person tests share: the component on a real engine profile, people put straight into a
// list, the rows a control shows, and a driver for modal windows (which run their own loop).

#include "ComponentStart.h"
#include "ModalTestHelpers.h"
#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/people/CPersonListCtrl.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CPersonList.h"
#include "suite/CProfileReg.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"
#include "suite/WindowMessages.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <string>

namespace PeopleTest {

using ModalTest::AskedTexts;
using ModalTest::WhenModalOpens;

inline bool StartComponent(const std::string& profile)
{
    return StartComponentOnProfile(profile) && GetAddressBook() && GetAddressBook()->IsOpen() &&
           GetBlockedSenderList() && GetBlockedSenderList()->IsOpen();
}

inline void StopComponent()
{
    MailDocComponent::ShutdownDocComponent();
    MessageBoxScript::Clear();
    MessageBoxScript::ClearAsked();
    DialogScript::Clear();
}

inline PersonID Add(CPersonList* list, const std::string& name, const std::string& address)
{
    PersonID id = INVALID_PERSON_ID;
    return list->AddPerson(name, address, id) ? id : INVALID_PERSON_ID;
}

// "name <address>" of every row, top to bottom.
inline QStringList Rows(const CPersonListCtrl* ctrl)
{
    QStringList rows;
    for (int row = 0; row < ctrl->topLevelItemCount(); ++row)
        rows << ctrl->topLevelItem(row)->text(0) + " <" + ctrl->topLevelItem(row)->text(1) + ">";
    return rows;
}

inline QStringList SelectedNames(const CPersonListCtrl* ctrl)
{
    QStringList names;
    for (int row : ctrl->GetSelectedRows())
        names << ctrl->topLevelItem(row)->text(0);
    return names;
}

} // namespace PeopleTest
