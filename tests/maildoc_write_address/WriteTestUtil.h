#pragma once
// What the write-side tests share: the read window tests' start of the component, the person
// tests' helpers for the address book and the questions asked, and scripts reset between cases.

#include "../maildoc_people/PeopleTestFixture.h"
#include "../maildoc_read/ReadTestUtil.h"
#include "Screenshots.h"
#include "suite/VFileDialog.h"

namespace WriteTest {
inline bool startComponent(const QString& profile)
{
    return ReadTest::startComponent(profile) && GetAddressBook() && GetAddressBook()->IsOpen();
}

inline PersonID addPerson(const std::string& name, const std::string& address)
{
    return PeopleTest::Add(GetAddressBook(), name, address);
}

inline QStringList askedTexts()
{
    return PeopleTest::AskedTexts();
}

inline void keepPicture(QWidget& w, const QString& name)
{
    Screenshots::Keep(w, name);
}

inline void resetScripts()
{
    MessageBoxScript::Clear();
    MessageBoxScript::ClearAsked();
    DialogScript::Clear();
    FileDialogScript::Clear();
}
} // namespace WriteTest
