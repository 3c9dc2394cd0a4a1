/*
 * Shows a note with a check box and a row of caller-defined buttons, and reports the chosen
 * button's id. Run either waits for the user or takes the next answer queued by AlwaysShowScript;
 * IsChecked then gives the tick in both cases. The script queue and the counter are shared by the
 * whole process and guarded by g_mutex.
 */
#include "suite/CAlwaysShowDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <deque>

namespace {
QMutex g_mutex;
std::deque<std::pair<int, bool>> g_script;
int g_shown = 0;
} // namespace

CAlwaysShowDlg::CAlwaysShowDlg(std::uint32_t dialogId, const QString& caption, const QString& text,
                               const QString& checkText, std::vector<std::pair<int, QString>> buttons,
                               QWidget* parent, const QIcon& icon)
    : CVDialog(dialogId, parent), m_check(new QCheckBox(checkText, this)), m_buttons(std::move(buttons)),
      m_result(m_buttons.empty() ? 2 : m_buttons.back().first)
{
    setWindowTitle(caption);
    auto* top = new QHBoxLayout;
    if (!icon.isNull()) {
        auto* pic = new QLabel(this);
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        pic->setPixmap(icon.pixmap(size, size));
        pic->setAlignment(Qt::AlignTop);
        top->addWidget(pic);
    }
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    // Plain text keeps markup characters in the message literal, so "<b>" appears as typed.
    label->setTextFormat(Qt::PlainText);
    top->addWidget(label, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        auto* b = new QPushButton(m_buttons[i].second, this);
        const int id = m_buttons[i].first;
        SetControlId(b, static_cast<std::uint32_t>(id));
        // Enter presses the first button, whereas reject answers with the last, so the order of
        // the buttons carries meaning.
        b->setDefault(i == 0);
        b->setAutoDefault(i == 0);
        connect(b, &QPushButton::clicked, this, [this, id] {
            m_result = id;
            done(id);
        });
        row->addWidget(b);
    }
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(m_check);
    main->addLayout(row);
}

int CAlwaysShowDlg::Run(bool checked)
{
    m_check->setChecked(checked);
    {
        // The lock ends with this block, before exec, so that the script functions can be called
        // while the dialog is open.
        QMutexLocker lock(&g_mutex);
        ++g_shown;
        if (!g_script.empty()) {
            const auto [button, tick] = g_script.front();
            g_script.pop_front();
            m_check->setChecked(tick);
            m_result = button;
            return button;
        }
    }
    // Resets the answer in case the same object is run again.
    m_result = m_buttons.empty() ? 2 : m_buttons.back().first;
    exec();
    return m_result;
}

bool CAlwaysShowDlg::IsChecked() const
{
    return m_check->isChecked();
}

void CAlwaysShowDlg::reject()
{
    // Escape and the close box answer like the last button (the "No" of a Yes/No note).
    m_result = m_buttons.empty() ? 2 : m_buttons.back().first;
    // Calls done with the button's id instead of the base reject, so the dialog's result code
    // agrees with what Run returns.
    done(m_result);
}

namespace AlwaysShowScript {
void Push(int button, bool checked)
{
    QMutexLocker lock(&g_mutex);
    g_script.emplace_back(button, checked);
}
void Clear()
{
    QMutexLocker lock(&g_mutex);
    g_script.clear();
    g_shown = 0;
}
int Remaining()
{
    QMutexLocker lock(&g_mutex);
    return static_cast<int>(g_script.size());
}
int ShownCount()
{
    QMutexLocker lock(&g_mutex);
    return g_shown;
}
} // namespace AlwaysShowScript
