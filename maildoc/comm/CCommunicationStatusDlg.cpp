/*
 * Reports the last mail run as a list of lines and offers follow-up buttons that depend on what
 * happened in it. The constructor creates and places the controls, then PlaceButtons hides those
 * that do not apply. Run shows the dialog, reduces its result to a button id and hands that to
 * Carry, which therefore acts only after the dialog has closed. The URL opener is a single static
 * shared by all instances, so setting it affects every later press of the support button.
 */
#include "maildoc/comm/CCommunicationStatusDlg.h"

#include "config/CMail.h"
#include "config/CProfile.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/comm/CommunicationTexts.h"
#include "maileng/CMailCommunicator.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"

#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace {
constexpr int kMargin = 10;
constexpr int kGap = 6;
constexpr int kListRows = 16;
constexpr int kOwnServiceMailServer = 324;

CCommunicationStatusDlg::TUrlOpener& Opener()
{
    static CCommunicationStatusDlg::TUrlOpener opener;
    return opener;
}

std::string OwnServiceServer()
{
    // Without an open profile, or if its name is empty, the server is read from the default
    // profile.
    const CMail* mail = GetMailProfile();
    const std::string profile = mail && !mail->GetProfileName().empty()
                                    ? mail->GetProfileName()
                                    : CProfileReg::GetDefaultProfileName().toStdString();
    return CProfile(profile).GetSTR(kOwnServiceMailServer);
}
} // namespace

void CCommunicationStatusDlg::SetUrlOpener(TUrlOpener opener)
{
    // Passing an empty function brings back QDesktopServices, as Carry tests the opener before
    // calling it.
    Opener() = std::move(opener);
}

CCommunicationStatusDlg::CCommunicationStatusDlg(const TLastCommunicationStatus* status, QWidget* parent)
    : CVDialog(kDialogId, parent)
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(CStringTable::Load(7750));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);

    const TLastCommunicationStatus empty;
    // A null status is shown as a default-constructed one, so the code below needs no null test.
    // empty must live as long as s, which may refer to it.
    const TLastCommunicationStatus& s = status ? *status : empty;
    const std::string own = OwnServiceServer();

    auto* caption = new QLabel(QStringLiteral("Results of last communication :"), this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->addItems(CommunicationTexts::ResultLines(s, own));
    SetControlId(m_list, kIdResultsList);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_receiveLarge = new QPushButton(CStringTable::Load(kIdReceiveLarge), this);
    m_support = new QPushButton(CStringTable::Load(kIdSupport), this);
    SetControlId(m_ok, kIdOk);
    SetControlId(m_receiveLarge, kIdReceiveLarge);
    SetControlId(m_support, kIdSupport);
    // The control id doubles as the dialog's result, which is how Run tells the buttons apart.
    connect(m_ok, &QPushButton::clicked, this, [this] { done(kIdOk); });
    connect(m_receiveLarge, &QPushButton::clicked, this, [this] { done(kIdReceiveLarge); });
    connect(m_support, &QPushButton::clicked, this, [this] { done(kIdSupport); });

    // A fixed dialog, laid out by hand like a dialog template: the support button has to move into
    // the place of the large-messages button, which a layout would not let it keep.
    const QFontMetrics fm(m_list->font());
    int textWidth = 0;
    for (std::uint32_t id : {7771u, 7805u, 7812u, 7813u})
        textWidth = std::max(textWidth, fm.horizontalAdvance(CStringTable::Load(id)));
    // At least 480 wide, or more if the widest of the four texts needs it: a text of 500 with a
    // frame of 1 gives 500 + 2 + 40 = 542.
    const int listWidth = std::max(480, textWidth + 2 * m_list->frameWidth() + 40);
    const int listHeight = kListRows * fm.height() + 2 * m_list->frameWidth();
    caption->setGeometry(kMargin, kMargin, listWidth, caption->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a caption at 10 with
    // height 16 ends at 25, so the list starts at 32.
    m_list->setGeometry(kMargin, caption->geometry().bottom() + 1 + kGap, listWidth, listHeight);

    const int buttonHeight = std::max(
        {m_ok->sizeHint().height(), m_receiveLarge->sizeHint().height(), m_support->sizeHint().height()});
    const int buttonTop = m_list->geometry().bottom() + 1 + kMargin;
    int right = kMargin + listWidth;
    // Placed from right to left, with OK at the list's right edge. For a list 480 wide and buttons
    // of 80, OK starts at 410 and the next button ends before 404.
    for (QPushButton* b : {m_ok, m_receiveLarge, m_support}) {
        const int w = std::max(b->sizeHint().width(), 80);
        b->setGeometry(right - w, buttonTop, w, buttonHeight);
        right -= w + kGap;
    }
    setFixedSize(kMargin + listWidth + kMargin, buttonTop + buttonHeight + kMargin);

    const bool skipped = s.skippedTotal > 0;
    // This comes last because PlaceButtons works from the positions set above.
    PlaceButtons(skipped, CommunicationTexts::HasServerTrouble(s, own));
}

void CCommunicationStatusDlg::PlaceButtons(bool skipped, bool serverTrouble)
{
    // If both conditions hold, no branch applies and all three buttons stay where they are.
    if (skipped && !serverTrouble) {
        m_support->hide();
    } else if (serverTrouble && !skipped) {
        m_receiveLarge->hide();
        // The right edges are lined up, as the two widths may differ. A hidden widget keeps its
        // geometry, so it can still be measured: right edges at 403 and 317 move the support
        // button by 86.
        const int dx = m_receiveLarge->geometry().right() - m_support->geometry().right();
        m_support->move(m_support->x() + dx, m_support->y());
    } else if (!skipped && !serverTrouble) {
        m_receiveLarge->hide();
        m_support->hide();
    }
}

int CCommunicationStatusDlg::Run()
{
    int pressed = exec();
    if (pressed != kIdOk && pressed != kIdReceiveLarge && pressed != kIdSupport)
        pressed = kIdCancel; // Escape or the window's close button
    Carry(pressed);
    return pressed;
}

int CCommunicationStatusDlg::ShowLastCommunication()
{
    CMailCommunicator* comm = GetMailCommunicator();
    // Without a communicator the dialog still opens and reports an empty status.
    CCommunicationStatusDlg dlg(comm ? comm->GetLastCommunicationStatus() : nullptr);
    return dlg.Run();
}

void CCommunicationStatusDlg::Carry(int pressed)
{
    if (pressed == kIdReceiveLarge) {
        if (CMailCommunicator* comm = m_comm ? m_comm : GetMailCommunicator())
            // Refused only while a run is active or nothing is set up: the report stays, and the
            // button can be pressed again.
            (void)comm->ReceiveSkippedLargeMessagesNow(false);
    } else if (pressed == kIdSupport) {
        const QUrl url = SupportPageUrl();
        // Without a usable address the button merely closes the dialog.
        if (url.isValid()) {
            if (Opener())
                Opener()(url);
            else
                QDesktopServices::openUrl(url);
        }
    }
}

QStringList CCommunicationStatusDlg::Lines() const
{
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i)
        lines << m_list->item(i)->text();
    return lines;
}

// Hidden buttons are returned too; an id other than these three gives null.
QPushButton* CCommunicationStatusDlg::Button(std::uint32_t id) const
{
    switch (id) {
    case kIdOk:
        return m_ok;
    case kIdReceiveLarge:
        return m_receiveLarge;
    case kIdSupport:
        return m_support;
    default:
        return nullptr;
    }
}

QUrl CCommunicationStatusDlg::SupportPageUrl()
{
    const CMail* mail = GetMailProfile();
    if (!mail)
        return {};
    QUrl url(QString::fromStdString(mail->GetSupportPageURL()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only http and https addresses with a host pass, because the desktop would hand other
    // schemes, such as file, to whatever program is registered for them.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}
