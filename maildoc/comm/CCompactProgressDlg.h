#pragma once
// "Compacting": a small modal dialog without buttons that names the stage under way while a worker
// thread compacts the mail folders, the address book and the blocked-senders list, and closes by
// itself when all three are done. The user cannot close it in between (Escape and the close box
// do nothing). The worker talks to the dialog only through posted messages.

#include "suite/CVDialog.h"
#include "suite/WindowMessages.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <thread>

class QLabel;

class CCompactProgressDlg : public CVDialog, public IMessageReceiver
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6057;
    static constexpr std::uint32_t kIdStageText = 7059;
    // Posted by the worker: a stage starts (wParam: the string id of its text); all stages are done.
    static constexpr std::uint32_t WM_MBX_COMPACT_STEP = 0x34D4;
    static constexpr std::uint32_t WM_MBX_COMPACT_DONE = 0x34D5;
    // The stage texts, in the order the stages run.
    static constexpr std::array<std::uint32_t, 3> kStageTextIds{7742, 7743, 7744};
    // The dialog's object name.
    static constexpr const char* kScriptName = "CompactProgressDlg";

    // What the worker runs, on the worker thread: communication is disabled first (false: nothing
    // is compacted), then each stage in order, then communication is enabled again.
    struct TWork
    {
        std::function<bool()> disableCommunication;
        std::function<void()> enableCommunication;
        std::array<std::function<bool()>, 3> stages;
    };
    // The engine's communicator and its three compact operations (taken on the calling thread).
    static TWork EngineWork();

    explicit CCompactProgressDlg(QWidget* parent = nullptr, TWork work = EngineWork());
    // Waits for the worker, should it still run.
    ~CCompactProgressDlg() override;

    // Starts the worker and runs the dialog modally until the worker reports the end. UI thread.
    int Run();

    QString GetStageText() const;
    // Every stage text shown, in order.
    const QStringList& ShownStages() const { return m_shown; }
    bool IsFinished() const { return m_finished; }

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Worker thread.
    void Work();

    TWork m_work;
    QLabel* m_text;
    QStringList m_shown;
    std::thread m_worker;
    bool m_finished = false;
};
