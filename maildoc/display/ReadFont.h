#pragma once
// The font for reading plain-text bodies, from the profile's mail settings.

#include <QFont>

class CMail;

// The configured name, size (tenths of a point) and style (1 bold, 2 italic, 4 underline,
// 8 strike-out). Without settings (no profile open), or when the configured font cannot be made
// (no name, a size outside 0.1 to 1638 points, a family this system does not know), "Courier New" at
// 10 points with the configured style. Either way a family the system has to substitute is
// replaced by a fixed-pitch one.
QFont MakeReadPlaintextFont(const CMail* mail);
