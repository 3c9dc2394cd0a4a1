#pragma once
// The suite's wizard base: runs modally through DialogScript::Exec as CVDialog does, so a
// scripted answer walks the real pages (values typed page by page, Next up to Finish).

#include <QWizard>

class CVWizard : public QWizard
{
    Q_OBJECT
public:
    using QWizard::QWizard;
    int exec() override;
};
