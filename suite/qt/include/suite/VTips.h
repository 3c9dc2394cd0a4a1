#pragma once
// Context tips: a small note beside a window about what the user can do there, one per topic, with
// "Don't show this tip again" (remembered in the signed-on profile's settings, section "VTips").
// A window shows at most one tip at a time; the tip goes with the window. It sits at the top right of
// the window's working area (below a main window's toolbars) and never over a modal dialog of
// another window: while one is open the tip waits hidden, and it comes back when the dialog has
// gone. User-interface thread.

#include <QString>

class QWidget;

// Shows the tip of the topic for the window unless the user turned it off, tips are switched off,
// the topic is unknown, or the window is null. True when a tip is shown.
bool ShowVTips(QWidget* window, const QString& topic);
// Closes the window's tip, if any (the "don't show again" choice is kept).
void EndVTips(QWidget* window);

// The switch for every tip of the process (on unless the environment has VANTORIC_NO_TIPS=1);
// tests turn it off.
void SetVTipsEnabled(bool enabled);
bool AreVTipsEnabled();
// The topic of the window's tip (shown, or waiting for a modal dialog to go), or empty.
QString CurrentVTipsTopic(const QWidget* window);
// The tip's text, empty for an unknown topic.
QString VTipsText(const QString& topic);
// The user's "don't show again" for the topic, in the signed-on profile.
bool IsVTipsTopicSuppressed(const QString& topic);
void SetVTipsTopicSuppressed(const QString& topic, bool suppressed);
