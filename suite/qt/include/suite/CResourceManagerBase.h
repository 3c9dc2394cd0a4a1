#pragma once
// Resource choices that depend on the display.

class CResourceManagerBase
{
public:
    // True on displays of 256 colours or fewer (a primary screen depth of 8 bits or less): callers
    // then load their low-colour bitmaps. False when there is no screen.
    static bool IsLowColorResolution();
    // Tests stand in a depth (bits per pixel); 0 goes back to asking the screen.
    static void SetScreenDepthForTesting(int depth);
};
