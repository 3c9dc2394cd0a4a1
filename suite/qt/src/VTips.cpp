#include "suite/VTips.h"

#include "suite/CProfileReg.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

namespace {

const char* const kSection = "VTips";
const char* const kTipName = "suiteVTip";

std::atomic<int> g_enabled{-1};  // -1: not decided yet (read the environment once)

struct TTopic
{
    const char* name;
    const char* text;
};

const TTopic kTopics[] = {
    {"VantoricMailBox",
     "Your folders are on the left and the messages of the selected folder at the top right. Select a message "
     "to read it below the list; double-click it to open it in its own window. Check sends your Outbox and "
     "receives new mail."},
    {"Attachment",
     "This message has attachments. Attachments can contain programs: open one only when you know who sent it "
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
    {"StandardFilter",
     "The standard junk filter moves mail from your blocked senders to the Junk folder. Mail from everyone else "
     "reaches your Inbox."},
    {"AggressiveFilter",
     "The aggressive junk filter moves every message whose sender is not in your address book to the Junk "
     "folder. Look into Junk now and then for mail you want."},
    {"WriteMail",
     "Type the names or addresses of the recipients, a subject and your message. Send delivers it now when you "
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

class CTipWindow : public QDialog
{
public:
    CTipWindow(QWidget* owner, const QString& topic, const QString& text)
        : QDialog(owner, Qt::Tool), m_topic(topic), m_check(new QCheckBox(QStringLiteral("Don't show this tip again"), this))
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
        connect(m_check, &QCheckBox::toggled, this, [this](bool on) { SetVTipsTopicSuppressed(m_topic, on); });
    }
    const QString& Topic() const { return m_topic; }

protected:
    void done(int r) override
    {
        setObjectName(QString());  // going away: no longer the window's tip
        QDialog::done(r);
    }

private:
    QString m_topic;
    QCheckBox* m_check;
};

CTipWindow* tipOf(const QWidget* window)
{
    if (!window)
        return nullptr;
    return dynamic_cast<CTipWindow*>(window->findChild<QDialog*>(QLatin1String(kTipName), Qt::FindDirectChildrenOnly));
}

}  // namespace

QString VTipsText(const QString& topic)
{
    for (const TTopic& t : kTopics)
        if (topic == QLatin1String(t.name))
            return QString::fromUtf8(t.text);
    return {};
}

bool IsVTipsTopicSuppressed(const QString& topic)
{
    return CProfileReg(CProfileReg::GetDefaultProfileName()).GetProfileInt(QLatin1String(kSection), topic, 0) != 0;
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
        if (old->Topic() == topic && old->isVisible())
            return true;
        old->close();
    }
    auto* tip = new CTipWindow(window, topic, text);
    tip->adjustSize();
    // Beside the window's top-right corner, inside it.
    const QPoint corner = window->mapToGlobal(QPoint(window->width(), 0));
    tip->move(corner.x() - tip->width() - 16, corner.y() + 40);
    tip->show();
    return true;
}

void EndVTips(QWidget* window)
{
    if (CTipWindow* tip = tipOf(window))
        tip->close();
}

void SetVTipsEnabled(bool on) { g_enabled.store(on ? 1 : 0); }
bool AreVTipsEnabled() { return enabled(); }

QString CurrentVTipsTopic(const QWidget* window)
{
    const CTipWindow* tip = tipOf(window);
    return tip && tip->isVisible() ? tip->Topic() : QString();
}
