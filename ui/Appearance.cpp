/*
 * Computes WCAG relative luminance and contrast, judges from a palette whether its window is dark,
 * and picks a label colour. On light palettes that is the design colour; on dark ones it is the
 * palette's colour for a role, lightened in steps until it contrasts enough. keepReadable attaches
 * a ColourKeeper to the label, which makes that choice again whenever the label's palette or
 * parent changes.
 */
#include "ui/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace Appearance {

namespace {

constexpr double kReadableContrast = 4.5;

double relativeLuminance(const QColor &colour)
{
    const auto channel = [](float c) {
        // Turns an sRGB channel into linear light: small values scale linearly, the rest follow
        // the 2.4 power curve, and 0 gives 0 while 1 gives 1.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor towardsWhite(const QColor &colour, double share)
{
    const QColor rgb = colour.toRgb();
    // Moves each channel share of the way to 1: with share 0.2, a channel of 0.5 becomes 0.6.
    const auto mix = [share](float c) { return c + (1.0f - c) * static_cast<float>(share); };
    return QColor::fromRgbF(mix(rgb.redF()), mix(rgb.greenF()), mix(rgb.blueF()));
}

// The palette of what lies behind a label: its parent's, or the
// application's while it has none.
QPalette surroundingPalette(const QLabel *label)
{
    if (const QWidget *parent = label->parentWidget())
        return parent->palette();
    return QApplication::palette();
}

// Applies the readable colour whenever the label's palette changes (the
// window's or the application's palette changed, or the label moved).
class ColourKeeper final : public QObject {
public:
    // Parented to the label, the keeper is deleted with it; apply() runs at once, so the colour
    // holds before any palette event arrives.
    ColourKeeper(QLabel *label, const QColor &design, QPalette::ColorRole darkRole)
        : QObject(label), m_label(label), m_design(design), m_darkRole(darkRole)
    {
        label->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
            apply();
        // Returning false lets the label handle the event as usual.
        return false;
    }

private:
    void apply()
    {
        // The colour is chosen against the surrounding palette, not the label's own, because the
        // label's own WindowText is the colour being overridden.
        const QColor colour = readableColour(m_design, m_darkRole, surroundingPalette(m_label));
        QPalette own = m_label->palette();
        // Setting the palette raises another change; stop once it holds.
        if (own.isBrushSet(QPalette::Active, QPalette::WindowText)
            && own.color(QPalette::Active, QPalette::WindowText) == colour
            && own.color(QPalette::Disabled, QPalette::WindowText) == colour)
            return;
        // Setting a colour without a group sets every group, so a disabled label shows the same
        // colour; that is why the check above looks at both Active and Disabled.
        own.setColor(QPalette::WindowText, colour);
        m_label->setPalette(own);
    }

    QLabel *m_label;
    QColor m_design;
    QPalette::ColorRole m_darkRole;
};

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter luminance goes on top, so the order of a and b does not matter; black on white
    // gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDark(const QPalette &palette)
{
    return relativeLuminance(palette.color(QPalette::Active, QPalette::Window))
           < relativeLuminance(palette.color(QPalette::Active, QPalette::WindowText));
}

QColor readableColour(const QColor &design, QPalette::ColorRole darkRole, const QPalette &palette)
{
    if (!isDark(palette))
        return design;
    const QColor background = palette.color(QPalette::Active, QPalette::Window);
    QColor colour = palette.color(QPalette::Active, darkRole);
    // At most 20 steps: each keeps 0.8 of every channel's distance from white, so after 20 the
    // channels lie within about 1% of white (0.8^20 ≈ 0.012).
    for (int step = 0; step < 20 && contrastRatio(colour, background) < kReadableContrast; ++step)
        colour = towardsWhite(colour, 0.2);
    return colour;
}

void keepReadable(QLabel *label, const QColor &design, QPalette::ColorRole darkRole)
{
    new ColourKeeper(label, design, darkRole);
}

} // namespace Appearance
