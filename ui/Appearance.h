#pragma once
// Text colours that stay readable in dark appearance.
//
// A few labels carry a fixed design colour (black text, a blue link) made
// for a light window. Where the window background the user sees is dark,
// those labels take the palette's own colour for their role instead, made
// lighter where need be until it reads well; in light appearance they keep
// their design colour exactly.

#include <QColor>
#include <QPalette>

class QLabel;

namespace Appearance {

// Contrast ratio of two colours as the WCAG defines it: 1 (none) to 21.
double contrastRatio(const QColor &a, const QColor &b);
// Whether a palette's window background is dark: darker than its text.
bool isDark(const QPalette &palette);
// The colour to show in place of a design colour on a window of this
// palette: the design colour on a light window; on a dark one the palette's
// colour of darkRole, lightened until it has a contrast ratio of at least
// 4.5 against the window.
QColor readableColour(const QColor &design, QPalette::ColorRole darkRole, const QPalette &palette);
// Gives the label the design colour for its text and keeps it readable, as
// above, whenever the palette around it changes.
void keepReadable(QLabel *label, const QColor &design, QPalette::ColorRole darkRole = QPalette::WindowText);

} // namespace Appearance
