/*
 * Runs the three compact stages on a worker thread while a modal dialog on the UI thread shows the
 * text of the current one. Run starts the worker and then enters the dialog loop. Work posts a
 * step message before each stage and a done message at the end; event hands these to
 * OnWindowMessage, which updates the label, m_shown and m_finished. Communication stays disabled
 * while the stages run, and nothing is compacted when it could not be disabled.
 */
#include "maildoc/comm/CCompactProgressDlg.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailEngine.h"
#include "suite/CStringTable.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

CCompactProgressDlg::TWork CCompactProgressDlg::EngineWork()
{
    CMailEngine* engine = &GetMailEngine();
    CMailCommunicator* comm = GetMailCommunicator();
    TWork work;
    // Without a communicator this returns false, so Work skips the stages and only ends the
    // dialog.
    work.disableCommunication = [comm] { return comm && comm->DisableCommunication(); };
    work.enableCommunication = [comm] {
        if (comm)
            comm->EnableCommunication();
    };
    work.stages = {[engine] { return engine->CompactFolders(); },
                   [engine] { return engine->CompactAddressBook(); },
                   [engine] { return engine->CompactBlockedSenderList(); }};
    return work;
}

CCompactProgressDlg::CCompactProgressDlg(QWidget* parent, TWork work)
    : CVDialog(kDialogId, parent), m_work(std::move(work)),
      m_text(new QLabel(QStringLiteral("Compacting..."), this))
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(CStringTable::Load(kDialogId));
    setModal(true);
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    SetControlId(m_text, kIdStageText);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(m_text);
}

CCompactProgressDlg::~CCompactProgressDlg()
{
    if (m_worker.joinable())
        m_worker.join();
}

QString CCompactProgressDlg::GetStageText() const
{
    return m_text->text();
}

int CCompactProgressDlg::Run()
{
    if (!m_worker.joinable() && !m_finished)
        m_worker = std::thread(&CCompactProgressDlg::Work, this);
    // A finished dialog is not shown again: its done message has already been handled, and nothing
    // else would end exec.
    if (!m_finished)
        exec();
    // The done message is posted before communication is enabled again, so exec may return first;
    // the join makes Run return only after both.
    if (m_worker.joinable())
        m_worker.join();
    return Accepted;
}

void CCompactProgressDlg::Work()
{
    // Worker thread: only posted messages reach the dialog from here. The dialog waits for this
    // thread before it goes, so it outlives every post.
    if (m_work.disableCommunication && m_work.disableCommunication()) {
        for (std::size_t i = 0; i < m_work.stages.size(); ++i) {
            PostWindowMessage(this, WM_MBX_COMPACT_STEP, kStageTextIds[i]);
            if (m_work.stages[i])
                m_work.stages[i]();
        }
        PostWindowMessage(this, WM_MBX_COMPACT_DONE);
        if (m_work.enableCommunication)
            m_work.enableCommunication();
        return;
    }
    // Without the communication switched off nothing is compacted, but the dialog still has to go:
    // it has no other way to end.
    PostWindowMessage(this, WM_MBX_COMPACT_DONE);
}

bool CCompactProgressDlg::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    return CVDialog::event(e);
}

std::intptr_t CCompactProgressDlg::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t)
{
    if (msg == WM_MBX_COMPACT_STEP) {
        const QString text = CStringTable::Load(static_cast<std::uint32_t>(wParam));
        m_text->setText(text);
        m_shown << text;
    } else if (msg == WM_MBX_COMPACT_DONE) {
        // Set before the dialog ends: from here on closeEvent lets a close through, and Run
        // neither starts a worker nor shows the dialog.
        m_finished = true;
        done(Accepted);
    }
    return 0;
}

void CCompactProgressDlg::reject()
{
    // Escape: the stores are being rewritten; there is nothing to cancel.
}

void CCompactProgressDlg::closeEvent(QCloseEvent* e)
{
    if (m_finished)
        CVDialog::closeEvent(e);
    else
        e->ignore();
}
