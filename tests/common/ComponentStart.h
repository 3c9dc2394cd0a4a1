#pragma once
// Starts the component on a profile as a test needs it: the default-mail-client question, which
// no test answers, is switched off first.

#include "MailDocComponent.h"
#include "suite/CMail.h"
#include "suite/CProfileReg.h"

#include <string>

inline bool StartComponentOnProfile(const std::string& profile)
{
    CMail mail;
    mail.Load(profile);
    mail.SetCheckDefaultMailClient(false);
    mail.SetOfferAccountSetup(false);
    if (!mail.Save(profile))
        return false;
    CProfileReg::SetDefaultProfileName(QString::fromStdString(profile));
    return MailDocComponent::InitializeDocComponent() == 1;
}
