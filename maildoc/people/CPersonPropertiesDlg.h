#pragma once
// One person's display name and address, read-only, under the caption the caller gives. Its
// object name is "PersonProperties".

#include "suite/CVDialog.h"

class CPersonPropertiesDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6055;
    static constexpr const char* kScriptName = "PersonProperties";

    CPersonPropertiesDlg(const QString& caption, const QString& displayName, const QString& address,
                         QWidget* parent = nullptr);
    int DoModal();
};
