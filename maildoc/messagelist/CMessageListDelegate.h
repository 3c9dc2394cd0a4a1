#pragma once
// Draws the message list's cells: the attachment mark and the envelope in front of the first
// cell, the row's font (italic for a message being sent, else bold when unread), the colours of
// selection with and without focus, and each text fitted into its cell with "...".
//
// Thread: UI thread only.

#include <QFont>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <cstdint>

class CMessageInfo;

class CMessageListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kIconSize = 16;
    static constexpr int kIconGap = 2;
    // Where the first cell's text area begins: both icons and their gaps.
    static constexpr int kIconsWidth = 2 * (kIconSize + kIconGap);
    // Offsets of a text from its cell's corner.
    static constexpr int kTextDx = 2;
    static constexpr int kTextDy = 1;

    // The envelope strip (four 16 x 16 cells) and the attachment strip (blank, paper clip).
    static constexpr std::uint32_t kEnvelopeStripId = 6006;
    static constexpr std::uint32_t kEnvelopeStripLowId = 6065;
    static constexpr std::uint32_t kAttachmentStripId = 6007;
    static constexpr std::uint32_t kAttachmentStripLowId = 6066;

    explicit CMessageListDelegate(QObject* parent = nullptr);

    // The envelope image of a message: 0 closed (unread), 1 open (read), 2 with a page (draft),
    // 3 with speed lines (waiting or being sent).
    static int EnvelopeImage(const CMessageInfo& info);
    const QFont& FontFor(const CMessageInfo& info) const;
    const QFont& NormalFont() const { return m_normal; }
    const QFont& BoldFont() const { return m_bold; }
    const QFont& ItalicFont() const { return m_italic; }
    void SetOutgoing(bool outgoing) { m_outgoing = outgoing; }
    // The height every row has: the tallest font or the icons, whichever is more.
    int RowHeight() const;
    // The text the cell shows, already fitted to a cell of that width.
    QString FittedText(const CMessageInfo& info, int column, int cellWidth) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void LoadImages();

    QFont m_normal, m_bold, m_italic;
    QPixmap m_envelopes[4];
    QPixmap m_attachments[2];
    bool m_outgoing = false;
};
