// Tells the text-fit check (tests/platform/gui/TextFit.h) where the kit's buttons and labels
// paint their texts and glyphs: where the kit's own layout puts them. A test program that
// links this file measures its kit controls so.

#include "TextFit.h"

#include "widgets/KitCustomButton.h"
#include "widgets/KitLabels.h"

#include <algorithm>

namespace {

// The kit measures a text two pixels larger than the text itself, one to spare on each side.
QRect TextItself(const TRect& measured)
{
    return QRect(measured.Left, measured.Top, std::max(measured.Width() - 2, 0), std::max(measured.Height() - 2, 0));
}

std::optional<TDrawnText> KitDrawnText(TControl& control)
{
    if (auto* button = dynamic_cast<TKitCustomButton*>(&control)) {
        TDrawnText drawn;
        const TKitCustomButton::TContentPlacement placed = button->ContentPlacement();
        if (button->UseCaption() && button->ButtonStyle() != TKitUserButtonStyle::ubsCombo) {
            drawn.text = button->Caption();
        }
        drawn.room = placed.content.ToQRect();
        drawn.textRect = TextItself(placed.placement.text);
        drawn.picture = placed.placement.glyph.ToQRect();
        drawn.shown = QRect(0, 0, button->Width(), button->Height());
        return drawn;
    }
    if (auto* label = dynamic_cast<TKitCustomSimpleLabel*>(&control)) {
        TDrawnText drawn;
        drawn.text = label->Caption();
        drawn.room = QRect(0, 0, label->Width(), label->Height());
        drawn.textRect = label->TextBounds().ToQRect();
        drawn.shown = drawn.textRect;
        return drawn;
    }
    return std::nullopt;
}

[[maybe_unused]] const bool kitPlacerAdded = [] {
    AddDrawnTextPlacer(KitDrawnText);
    return true;
}();

}  // namespace
