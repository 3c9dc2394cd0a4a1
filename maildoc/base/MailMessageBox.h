#pragma once
// The one way the component shows a message: text by string id, the host's caption (53028).

#include <cstdint>

class QWidget;

int MailMessageBox(QWidget* parent, std::uint32_t textId, std::uint32_t type,
                   std::uint32_t checkBoxTextId = 0, int checkBoxInitiallyTicked = 0);

// The message for an open-profile result (nothing for 1 and for values outside 0..5), with the
// warning icon.
void OpenResultMessage(int result, QWidget* parent);
std::uint32_t OpenResultMessageId(int result); // 0 when there is no message
