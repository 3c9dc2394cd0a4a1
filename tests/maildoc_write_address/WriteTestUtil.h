#pragma once
// What the write-side tests share: the component started on a fresh profile, people put into the
// address book, and the texts of the questions asked.

#include "MailDocComponent.h"
#include "MailDocGlobals.h"
#include "TestHost.h"

#include "maileng/CPersonList.h"
#include "suite/CMail.h"
#include "suite/CProfileReg.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"
#include "suite/VTips.h"

#include <QtTest>

namespace WriteTest {
inline bool startComponent(const QString& profile)
{
    SetVTipsEnabled(false);
    CMail mail;
    mail.Load(profile.toStdString());
    mail.SetCheckDefaultMailClient(false);
    mail.SetName("me@example.org");
    if (!mail.Save(profile.toStdString()))
        return false;
    CProfileReg::SetDefaultProfileName(profile);
    if (MailDocComponent::InitializeDocComponent() != 1)
        return false;
    MailDocComponent::LoadDocTemplate();
    return GetAddressBook() && GetAddressBook()->IsOpen();
}

inline PersonID addPerson(const std::string& name, const std::string& address)
{
    PersonID id = INVALID_PERSON_ID;
    return GetAddressBook()->AddPerson(name, address, id) ? id : INVALID_PERSON_ID;
}

inline void clearAddressBook()
{
    for (const CPerson& p : GetAddressBook()->GetPersons())
        GetAddressBook()->DeletePerson(p.GetPersonID());
}

inline QStringList askedTexts()
{
    QStringList texts;
    for (const MessageBoxScript::Asked& a : MessageBoxScript::AskedQuestions())
        texts << a.text;
    return texts;
}

inline void resetScripts()
{
    MessageBoxScript::Clear();
    MessageBoxScript::ClearAsked();
    DialogScript::Clear();
}
}  // namespace WriteTest
