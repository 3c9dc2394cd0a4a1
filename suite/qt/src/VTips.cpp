#include "suite/VTips.h"

#include "suite/CProfileReg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const char* const kSection = "VTips";
const char* const kTipName = "suiteVTip";

std::atomic<int> g_enabled{-1}; // -1: not decided yet (read the environment once)

struct TTopic
{
    const char* name;
    const char* text;
};

const TTopic kTopics[] = {
    {"VantoricMailBox",
     "Your folders are on the left and the messages of the selected folder at the top right. Select a "
     "message "
     "to read it below the list; double-click it to open it in its own window. Check sends your Outbox and "
     "receives new mail."},
    {"Attachment", "This message has attachments. Attachments can contain programs: open one only when you "
                   "know who sent it "
                   "and what it is. You can also save it to a folder first."},
    {"JunkMail",
     "Junk moves the selected messages to the Junk folder and adds their senders to your blocked senders, so "
     "their next messages go to Junk by themselves."},
    {"AddressBook",
     "Keep the people you write to in the address book: in a new message, type the start of a name and it is "
     "completed from here."},
    {"Filters",
     "Filters sort incoming mail for you. A rule looks at the sender, the recipients or the subject and then "
     "moves, deletes or marks the message. Rules run from the top of the list."},
    {"StandardFilter", "The standard junk filter moves mail from your blocked senders to the Junk folder. "
                       "Mail from everyone else "
                       "reaches your Inbox."},
    {"AggressiveFilter",
     "The aggressive junk filter moves every message whose sender is not in your address book to the Junk "
     "folder. Look into Junk now and then for mail you want."},
    {"WriteMail", "Type the names or addresses of the recipients, a subject and your message. Send delivers "
                  "it now when you "
                  "are connected, or keeps it in the Outbox until the next check."},
    {"WriteMailAddressBook",
     "The address pane lists your address book: double-click a person to add them to the recipients."},
};

bool enabled()
{
    int e = g_enabled.load();
    if (e < 0) {
        e = qEnvironmentVariable("VANTORIC_NO_TIPS") == QLatin1String("1") ? 0 : 1;
        g_enabled.store(e);
    }
    return e == 1;
}

// Does a modal dialog of another window stand in the tip's way? A dialog the owner itself lives in
// does not: a tip for a control of a dialog belongs over that dialog.
bool blockedBy(const QWidget* modal, const QWidget* owner)
{
    return modal && modal->isVisible() && owner && modal != owner->window();
}

class CTipWindow;
std::vector<QPointer<CTipWindow>>& tips()
{
    static std::vector<QPointer<CTipWindow>> all;
    return all;
}

// Watches every window of the process for modal dialogs: a tip hides the moment one of another
// window opens and comes back when the last of them has gone.
class CModalWatch : public QObject
{
public:
    static void Install()
    {
        static QPointer<CModalWatch> watch; // goes with the application
        if (!watch && qApp) {
            watch = new CModalWatch(qApp);
            qApp->installEventFilter(watch);
        }
    }
    void ReconsiderLater() { QTimer::singleShot(0, this, &CModalWatch::ReconsiderAll); }
    static void ReconsiderAll();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    using QObject::QObject;
};

class CTipWindow : public QDialog
{
public:
    CTipWindow(QWidget* owner, const QString& topic, const QString& text)
        : QDialog(owner, Qt::Tool), m_owner(owner), m_topic(topic),
          m_check(new QCheckBox(QStringLiteral("Don't show this tip again"), this))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QLatin1String(kTipName));
        setWindowTitle(QStringLiteral("Tip"));
        setModal(false);
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(260);
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        connect(close, &QPushButton::clicked, this, &QDialog::close);
        auto* row = new QHBoxLayout;
        row->addWidget(m_check, 1);
        row->addWidget(close);
        auto* main = new QVBoxLayout(this);
        main->addWidget(label);
        main->addLayout(row);
        // Stored as soon as it changes: the tip may go with its window without being closed.
        connect(m_check, &QCheckBox::toggled, this,
                [this](bool on) { SetVTipsTopicSuppressed(m_topic, on); });
    }
    const QString& Topic() const { return m_topic; }
    bool IsWaiting() const { return m_waiting; }

    // Shows the tip now (first) or, if it waits, once no modal dialog of another window is open. A
    // tip that went with its hidden window is not brought back here.
    void Reconsider(bool first = false)
    {
        if (blockedBy(QApplication::activeModalWidget(), m_owner)) {
            m_waiting = true;
            hide();
        } else if (m_waiting || first) {
            m_waiting = false;
            Place();
            show();
        }
    }
    // A modal dialog is opening: out of its way before it is drawn.
    void Yield(const QWidget* modal)
    {
        if (blockedBy(modal, m_owner) && isVisible()) {
            m_waiting = true;
            hide();
        }
    }

protected:
    void done(int r) override
    {
        setObjectName(QString()); // going away: no longer the window's tip
        QDialog::done(r);
    }

private:
    // At the top-right of the owner's working area: below a main window's toolbars, inside the part
    // of the owner that can be seen (an MDI child may be partly scrolled away), and on its screen,
    // so the tip covers neither its own toolbar nor another window's.
    void Place()
    {
        adjustSize();
        QRect area = m_owner->rect();
        if (const auto* main = qobject_cast<const QMainWindow*>(m_owner); main && main->centralWidget())
            area = main->centralWidget()->geometry();
        const QRect seen = m_owner->visibleRegion().boundingRect();
        if (!seen.isEmpty())
            area &= seen;
        if (area.isEmpty())
            area = m_owner->rect();
        const QRect global(m_owner->mapToGlobal(area.topLeft()), area.size());
        constexpr int kInset = 16;
        int x = std::max(global.left(), global.right() + 1 - width() - kInset);
        int y = global.top() + kInset;
        if (const QScreen* screen = m_owner->screen()) {
            const QRect avail = screen->availableGeometry();
            x = std::clamp(x, avail.left(),
                           std::max(avail.left(), avail.right() + 1 - frameGeometry().width()));
            y = std::clamp(y, avail.top(),
                           std::max(avail.top(), avail.bottom() + 1 - frameGeometry().height()));
        }
        move(x, y);
    }

    QPointer<QWidget> m_owner;
    QString m_topic;
    QCheckBox* m_check;
    bool m_waiting = false;
};

void CModalWatch::ReconsiderAll()
{
    auto& all = tips();
    all.erase(std::remove_if(all.begin(), all.end(), [](const QPointer<CTipWindow>& t) { return !t; }),
              all.end());
    for (const QPointer<CTipWindow>& tip : std::vector<QPointer<CTipWindow>>(all))
        if (tip && tip->objectName() == QLatin1String(kTipName))
            tip->Reconsider();
}

bool CModalWatch::eventFilter(QObject* o, QEvent* e)
{
    if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && o->isWidgetType()) {
        auto* w = static_cast<QWidget*>(o);
        if (w->isWindow() && w->isModal()) {
            if (e->type() == QEvent::Show) {
                for (const QPointer<CTipWindow>& tip : tips())
                    if (tip && tip->objectName() == QLatin1String(kTipName))
                        tip->Yield(w);
                // A dialog deleted while open may never send its Hide.
                connect(w, &QObject::destroyed, this, &CModalWatch::ReconsiderLater, Qt::UniqueConnection);
            } else {
                ReconsiderLater(); // the modal stack is current only once the hide is over
            }
        }
    }
    return QObject::eventFilter(o, e);
}

CTipWindow* tipOf(const QWidget* window)
{
    if (!window)
        return nullptr;
    return dynamic_cast<CTipWindow*>(
        window->findChild<QDialog*>(QLatin1String(kTipName), Qt::FindDirectChildrenOnly));
}

} // namespace

QString VTipsText(const QString& topic)
{
    for (const TTopic& t : kTopics)
        if (topic == QLatin1String(t.name))
            return QString::fromUtf8(t.text);
    return {};
}

bool IsVTipsTopicSuppressed(const QString& topic)
{
    return CProfileReg(CProfileReg::GetDefaultProfileName())
               .GetProfileInt(QLatin1String(kSection), topic, 0) != 0;
}

void SetVTipsTopicSuppressed(const QString& topic, bool suppressed)
{
    CProfileReg(CProfileReg::GetDefaultProfileName())
        .WriteProfileInt(QLatin1String(kSection), topic, suppressed ? 1 : 0);
}

bool ShowVTips(QWidget* window, const QString& topic)
{
    if (!window || !enabled())
        return false;
    const QString text = VTipsText(topic);
    if (text.isEmpty() || IsVTipsTopicSuppressed(topic))
        return false;
    if (CTipWindow* old = tipOf(window)) {
        if (old->Topic() == topic && (old->isVisible() || old->IsWaiting()))
            return true;
        old->close();
    }
    CModalWatch::Install();
    auto* tip = new CTipWindow(window, topic, text);
    tips().emplace_back(tip);
    tip->Reconsider(true);
    return true;
}

void EndVTips(QWidget* window)
{
    if (CTipWindow* tip = tipOf(window))
        tip->close();
}

void SetVTipsEnabled(bool on)
{
    g_enabled.store(on ? 1 : 0);
}
bool AreVTipsEnabled()
{
    return enabled();
}

QString CurrentVTipsTopic(const QWidget* window)
{
    const CTipWindow* tip = tipOf(window);
    return tip && (tip->isVisible() || tip->IsWaiting()) ? tip->Topic() : QString();
}
