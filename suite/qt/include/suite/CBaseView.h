/*
 * Ties a widget to one document and gives subclasses do-nothing defaults for the initial update
 * and window messages.
 */
#pragma once
// A view of a document inside a frame.

#include "suite/CBaseDocument.h"
#include "suite/WindowMessages.h"

#include <QPointer>
#include <QWidget>

class CBaseView : public QWidget, public IMessageReceiver
{
    Q_OBJECT
public:
    explicit CBaseView(CBaseDocument* doc, QWidget* parent = nullptr);
    CBaseDocument* GetDocument() const { return m_doc; }
    virtual void OnInitialUpdate() {}
    std::intptr_t OnWindowMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }

protected:
    bool event(QEvent* e) override;

private:
    // Turns null when the document is destroyed, so GetDocument can return null.
    QPointer<CBaseDocument> m_doc;
};
