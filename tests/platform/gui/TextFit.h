#pragma once
// The checks that every text and every control of a window shows whole at the window's size.
// CutTexts: each caption of a label, button, check box, radio button, group box, tool button
// and page tab is measured with the font it is drawn in against the control that holds it, and each such control must lie
// inside every control around it and must not be covered by a sibling. Controls that paint
// their own text are measured as they paint it (see TDrawnText). The texts must be drawn in
// the DejaVu fonts the dependency script installs, so the measures are the user's.
//
// Every test program with windows can run it on its forms:
//     EXPECT_THAT(CutTexts(form), ::testing::IsEmpty());
// Controls hidden at design time (Visible false, or inside a hidden control) are left out; the
// texts of pages that are not active are checked all the same.

#include <QRect>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TControl;
class TCustomForm;

// One line per text that does not show whole: the control's name, its text and why.
std::vector<std::string> CutTexts(const TCustomForm& form);

// Controls that lay out and paint their text themselves (the visual kit's buttons and labels)
// are measured as they paint: a placer tells where the control draws its text and its picture
// and the room it draws them in, in the control's own coordinates. The text and the picture
// must lie inside the room; the rectangle the control shows its text in (`shown`) must lie
// inside the controls around it and must not be covered by a sibling.
struct TDrawnText {
    std::string text;  // as written ("&" marks an accelerator)
    QRect room;
    QRect textRect;
    QRect picture;  // empty without a picture
    QRect shown;
};
// Answers nothing for a control that is not of its kind.
using TDrawnTextPlacer = std::function<std::optional<TDrawnText>(TControl& control)>;
// Adds a placer for the rest of the test program; a test program with the kit's controls
// links tests/widgets/KitTextFit.cpp, which adds the kit's.
void AddDrawnTextPlacer(TDrawnTextPlacer placer);

// One line per control shown by design that does not lie whole inside the client area of the
// control holding it: the form's client area (below its menu), the inside of a group's frame
// below its caption (measured in the group's own font), the inside of a panel's bevels. The
// buttons a radio group places itself count as its controls.
std::vector<std::string> ControlsOutsideTheirParents(const TCustomForm& form);

// One line per control inside a group box or radio group whose rectangle holds a pixel of the
// group's frame or caption: each group is drawn alone (without its controls) and the rectangle
// of every control shown in it must hold nothing but the group's background.
std::vector<std::string> ControlsOnGroupFrames(const TCustomForm& form);
