/*
 * Keeps a document's title and its frames, and ends them together. Closing saves and deletes each
 * frame, then the document deletes itself, and the destructor takes it off its template's list.
 * m_closing is set first because a dying last frame otherwise deletes its document.
 */
#include "suite/CBaseDocument.h"

#include "suite/CBaseMDIChildWnd.h"
#include "suite/CBaseMultiDocTemplate.h"

#include <algorithm>

CBaseDocument::CBaseDocument() = default;

CBaseDocument::~CBaseDocument()
{
    if (m_template)
        m_template->RemoveDocument(this);
}

void CBaseDocument::SetTitle(const QString& t)
{
    m_title = t;
    emit titleChanged(t);
}

void CBaseDocument::OnCloseDocument()
{
    // Frames first: they may still ask the document for data while they go.
    m_closing = true;
    // GetFrames returns a copy, so RemoveFrame can shrink m_frames during the loop.
    for (CBaseMDIChildWnd* f : GetFrames()) {
        f->SaveWindowState();
        RemoveFrame(f);
        // A hosted frame is a child of its subwindow, so deleting the subwindow deletes both.
        if (QWidget* outer = f->GetOuterWindow(); outer != f)
            delete outer;
        else
            delete f;
    }
    delete this;
}

void CBaseDocument::AddFrame(CBaseMDIChildWnd* frame)
{
    if (frame && std::find(m_frames.begin(), m_frames.end(), frame) == m_frames.end())
        m_frames.emplace_back(frame);
}

void CBaseDocument::RemoveFrame(CBaseMDIChildWnd* frame)
{
    // Entries whose frame has already gone are swept out too.
    m_frames.erase(std::remove_if(m_frames.begin(), m_frames.end(),
                                  [frame](const QPointer<CBaseMDIChildWnd>& p) { return !p || p == frame; }),
                   m_frames.end());
}

CBaseMDIChildWnd* CBaseDocument::GetFirstFrame() const
{
    for (const auto& f : m_frames)
        if (f)
            return f;
    return nullptr;
}

std::vector<CBaseMDIChildWnd*> CBaseDocument::GetFrames() const
{
    std::vector<CBaseMDIChildWnd*> out;
    for (const auto& f : m_frames)
        if (f)
            out.push_back(f);
    return out;
}
