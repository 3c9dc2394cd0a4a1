// The message list's two image strips: the envelope per message state and the attachment mark.

#include "maildoc/base/BitmapTable.h"
#include "maildoc/messagelist/CMessageListDelegate.h"

// Registers two rows in the shared bitmap table, one per strip, each with a normal and a low id
// and the names of its images.
void BitmapTable::AddMessageListRows(std::vector<Entry>& rows)
{
    const std::vector<const char*> envelopes = {"messagelist/envelope_closed", "messagelist/envelope_open",
                                                "messagelist/envelope_draft", "messagelist/envelope_sending"};
    const std::vector<const char*> attachments = {"messagelist/attachment_none",
                                                  "messagelist/attachment_clip"};
    // The 64 matches four names at 16 each and the 32 below two, so they change together with the
    // lists.
    rows.push_back({CMessageListDelegate::kEnvelopeStripId, CMessageListDelegate::kEnvelopeStripLowId, 64, 16,
                    State::Normal, envelopes});
    rows.push_back({CMessageListDelegate::kAttachmentStripId, CMessageListDelegate::kAttachmentStripLowId, 32,
                    16, State::Normal, attachments});
}
