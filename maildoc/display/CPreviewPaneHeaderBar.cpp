/*
 * Shows sender, recipients and subject on two lines beside a button that lists the attachments.
 * SetMessage and Clear store the texts and ids, and painting lays the texts out afresh from them.
 * A click starts an enumeration whose records arrive one by one through OnEngineMessage and fill
 * m_menu and m_attachments in step; the closing notification queues the menu. The chosen command
 * id leads back to the record, which is then opened or saved.
 */
#include "maildoc/display/CPreviewPaneHeaderBar.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/AttachmentActions.h"
#include "maildoc/display/COpenAttachmentDlg.h"
#include "maileng/CAttachmentInfo.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "suite/CStringTable.h"
#include "suite/PopupMenu.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace {
QString FromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// 7649 "%s (%lu KB)", filled by hand so that a "%" in a file name stays as it is.
QString AttachmentItemText(const CAttachmentInfo& a)
{
    // Whole kilobytes, rounded down but at least 1: 500 bytes give 1, 2047 give 1 and 2048 give 2.
    const std::uint64_t kb = std::max<std::uint64_t>(1, a.GetSize() / 1024);
    QString text = CStringTable::Load(7649);
    const QString name = QString::fromStdString(a.GetFileName());
    // The search for "%lu" starts behind the inserted name, so a file called "%lu.txt" keeps its
    // name and the size goes into the real placeholder.
    const qsizetype s = text.indexOf(QLatin1String("%s"));
    qsizetype after = 0;
    if (s >= 0) {
        text.replace(s, 2, name);
        after = s + name.size();
    }
    const qsizetype n = text.indexOf(QLatin1String("%lu"), after);
    if (n >= 0)
        text.replace(n, 3, QString::number(kb));
    // A menu reads "&" as a mnemonic.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The height that single-line measuring gives a text in a font.
int TextHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}
} // namespace

CPreviewPaneHeaderBar::CPreviewPaneHeaderBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewPaneHeaderBar"));
    setProperty("controlId", kControlId);
    // The button face of the theme, by role: a colour copied here would stay behind when the
    // desktop changes its theme.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    m_normalFont = QApplication::font();
    m_boldFont = m_normalFont;
    m_boldFont.setWeight(QFont::Bold);
    setFont(m_normalFont);

    m_button = new QPushButton(CStringTable::Load(7650), this);
    m_button->setProperty("controlId", kAttachmentsButtonId);
    m_button->setFont(m_normalFont);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, &CPreviewPaneHeaderBar::OnAttachmentsClicked);
    LayoutButton();
}

CPreviewPaneHeaderBar::~CPreviewPaneHeaderBar() = default;

void CPreviewPaneHeaderBar::SetMessage(const CMessageInfo* info)
{
    if (!info) {
        Clear();
        return;
    }
    // Without a sender the text stays empty, and LayoutTexts then leaves out its label as well.
    m_from = info->HasSender() ? FromUtf8(info->GetSenderView().Display()) : QString();
    QStringList to;
    const std::size_t n = info->GetRecipientCount(RL_TO);
    for (std::size_t i = 0; i < n; ++i)
        to << FromUtf8(info->GetRecipient(RL_TO, i).Display());
    m_to = to.join(QStringLiteral("; "));
    m_subject = FromUtf8(info->GetSubject());
    m_button->setVisible(info->GetHasAttachments());
    // A click on the button asks the engine for the attachments of the message with these two ids.
    m_folderId = info->GetFolderID();
    m_messageId = info->GetMessageID();
    Redraw();
}

void CPreviewPaneHeaderBar::Clear()
{
    m_from.clear();
    m_to.clear();
    m_subject.clear();
    m_button->hide();
    // Only the message id is invalidated; the folder id keeps its old value and means nothing
    // without it.
    m_messageId = INVALID_MESSAGE_ID;
    Redraw();
}

void CPreviewPaneHeaderBar::Redraw()
{
    update();
    // The next message's header must not wait for the body to load.
    if (isVisible())
        repaint();
}

// Centres the button vertically, or shrinks it to leave a pixel above and below when the bar is
// too low. With a text height of 16 the button wants 26: a bar 40 high puts it at 7, while a bar
// 20 high cuts it to 18 at 1. TextArea uses the width set here, so this must run before the texts
// are laid out.
void CPreviewPaneHeaderBar::LayoutButton()
{
    const int cx = width();
    const int cy = height();
    m_buttonHeight = TextHeight(m_normalFont) + 10;
    m_buttonWidth = QFontMetrics(font()).horizontalAdvance(m_button->text()) + 6;
    int top = 0;
    if (m_buttonHeight >= cy) {
        m_buttonHeight = cy - 2;
        top = 1;
    } else {
        top = (cy - m_buttonHeight) / 2;
    }
    m_button->setGeometry(cx - 10 - m_buttonWidth, top, m_buttonWidth, m_buttonHeight);
}

void CPreviewPaneHeaderBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    LayoutButton();
}

// The button's width is taken off the right whether or not the button is shown, so texts do not
// shift between messages with and without attachments. QRect built from two points includes both
// corners, hence the final -1 on each.
QRect CPreviewPaneHeaderBar::TextArea() const
{
    const QRect client = rect();
    return QRect(QPoint(client.left() + 10, client.top() + 3),
                 QPoint(client.right() + 1 - (m_buttonWidth + 6) - 1, client.bottom() + 1 - 10 - 1));
}

// Gives the pieces in drawing order, each label in bold before its value. For example, from a left
// edge of 10, a label 40 wide ends at 50, the sender starts at 53 and, if 100 wide, ends at 153,
// and the recipients' label starts at 173.
std::vector<CPreviewPaneHeaderBar::TTextPiece> CPreviewPaneHeaderBar::LayoutTexts() const
{
    std::vector<TTextPiece> pieces;
    const QRect area = TextArea();
    // Right ends are exclusive here: a piece ends where the next may start.
    const int areaRight = area.right() + 1;
    int left = area.left();
    int top = area.top();
    auto place = [&](const QString& text, bool bold) {
        const QFontMetrics fm(bold ? m_boldFont : m_normalFont);
        // A long text stops at the area's edge. Pieces placed after it would start beyond that
        // edge; they get width 0 and paintEvent skips them.
        const int right = std::min(left + fm.horizontalAdvance(text), areaRight);
        pieces.push_back({text, QRect(left, top, std::max(0, right - left), fm.height()), bold});
        return right;
    };
    if (!m_from.isEmpty()) {
        left = place(CStringTable::Load(7508), true) + 3;
        left = place(m_from, false) + 20;
    }
    if (!m_to.isEmpty()) {
        left = place(CStringTable::Load(7510), true) + 3;
        place(m_to, false);
    }
    left = area.left();
    // The second line's position does not depend on the first having any text, so the subject
    // stays in place when sender and recipients are empty.
    top = area.top() + 2 + TextHeight(m_boldFont);
    if (!m_subject.isEmpty()) {
        left = place(CStringTable::Load(7518), true) + 3;
        place(m_subject, false);
    }
    return pieces;
}

// Drops whole words from the end until the rest fits with an ellipsis. "Ann Lee; Bob Ray" is tried
// as "Ann Lee; Bob", then as "Ann Lee", its semicolon trimmed so that it does not stand before the
// ellipsis. Each pass shortens the head, so the loop ends.
QString CPreviewPaneHeaderBar::ElideAtWord(const QFontMetrics& fm, const QString& text, int width)
{
    if (fm.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    QString head = text;
    for (;;) {
        const qsizetype space = head.lastIndexOf(QLatin1Char(' '));
        if (space <= 0)
            break;
        head = head.left(space);
        while (head.endsWith(QLatin1Char(' ')) || head.endsWith(QLatin1Char(';')) ||
               head.endsWith(QLatin1Char(',')))
            head.chop(1);
        if (!head.isEmpty() && fm.horizontalAdvance(head + ellipsis) <= width)
            return head + ellipsis;
    }
    // Not even the first word fits, so the full text is cut between characters instead.
    return fm.elidedText(text, Qt::ElideRight, width);
}

void CPreviewPaneHeaderBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // A raised edge: light on the top and left, shadow on the bottom and right, in the colours
    // of the theme.
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());

    p.setPen(palette().color(QPalette::ButtonText));
    for (const TTextPiece& piece : LayoutTexts()) {
        if (piece.rect.width() <= 0)
            continue;
        const QFont& f = piece.bold ? m_boldFont : m_normalFont;
        p.setFont(f);
        p.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ElideAtWord(QFontMetrics(f), piece.text, piece.rect.width()));
    }
}

void CPreviewPaneHeaderBar::OnAttachmentsClicked()
{
    std::unique_ptr<QMenu> menu = PopupMenu::Make();
    // Old records go first, since the new menu's command ids count from the start again.
    m_attachments.clear();
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return;
    const std::uint32_t count = mgr->GetAttachmentCount(m_folderId, m_messageId);
    // Only capacity is set aside; the size grows as records arrive, so a different number of them
    // does no harm.
    if (count != 0)
        m_attachments.reserve(count);
    // The menu must be in place before the request, because a record that finds no menu is
    // dropped.
    m_menu = std::move(menu);
    // Nothing will end this menu when no enumeration was queued.
    if (!mgr->EnumerateAttachmentsInMessage(m_folderId, m_messageId, this))
        m_menu.reset();
}

std::intptr_t CPreviewPaneHeaderBar::OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam)
{
    if (msg == WM_ME_ATTACHMENT_ENUMERATED) {
        // The message hands over ownership of the record; taking it before the checks frees it on
        // the early return too.
        std::unique_ptr<CAttachmentInfo> record(reinterpret_cast<CAttachmentInfo*>(lParam));
        if (!m_menu || !record)
            return 0;
        // The number of actions already present is the index for menu, vector and command id
        // alike: with two there, the next record gets slot 2 and id kFirstAttachmentCommand + 2.
        const std::size_t n = static_cast<std::size_t>(m_menu->actions().size());
        QAction* item = m_menu->addAction(AttachmentItemText(*record));
        item->setData(static_cast<uint>(kFirstAttachmentCommand + n));
        if (m_attachments.size() <= n)
            m_attachments.resize(n + 1);
        m_attachments[n] = std::move(record);
    } else if (msg == WM_ME_ATTACHMENT_ENUM_DONE) {
        if (!m_menu)
            return 0;
        // The menu waits for the user; the engine's delivery is not held up meanwhile.
        QTimer::singleShot(0, this, &CPreviewPaneHeaderBar::ShowAttachmentMenu);
    }
    return 0;
}

void CPreviewPaneHeaderBar::ShowAttachmentMenu()
{
    if (!m_menu)
        return;
    // With the member emptied, records arriving while the menu is open are dropped, and a second
    // queued call returns at once.
    std::unique_ptr<QMenu> menu = std::move(m_menu);
    const QPoint corner = m_button->mapToGlobal(QPoint(m_button->width(), m_button->height()));
    // The menu's right edge meets the button's: a corner at x 500 and a menu 180 wide give 320.
    const QPoint at(corner.x() - menu->sizeHint().width(), corner.y());
    const QVariant chosen = PopupMenu::Exec(std::move(menu), at, this);
    if (chosen.isValid())
        OnCommand(chosen.toUInt());
}

// True means the id belongs to the attachment range, even if nothing was done because the record
// is gone or the dialog was cancelled.
bool CPreviewPaneHeaderBar::OnCommand(std::uint32_t id)
{
    if (id < kFirstAttachmentCommand || id >= kEndAttachmentCommands)
        return false;
    const std::size_t index = id - kFirstAttachmentCommand;
    // Checked before the dialog comes up, so an id without a record asks the user nothing.
    if (index >= m_attachments.size() || !m_attachments[index])
        return true;
    COpenAttachmentDlg dlg(this);
    if (dlg.Run() != QDialog::Accepted)
        return true;
    // The record may go with the next click; the actions work on a copy.
    const std::unique_ptr<CAttachmentInfo> attachment = m_attachments[index]->Clone();
    if (dlg.GetChoice() == COpenAttachmentDlg::kChoiceOpen)
        AttachmentActions::OpenAttachment(*attachment, this);
    else if (dlg.GetChoice() == COpenAttachmentDlg::kChoiceSave)
        AttachmentActions::SaveAttachment(*attachment, this);
    return true;
}
