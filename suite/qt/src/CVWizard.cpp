/*
 * Runs the wizard through DialogScript, so a scripted answer can drive it.
 */
#include "suite/CVWizard.h"

#include "suite/DialogScript.h"

int CVWizard::exec()
{
    return DialogScript::Exec(*this);
}
