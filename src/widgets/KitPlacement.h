#pragma once
// Where the kit's dialogs appear: a position within a reference area (the screen, its work
// area, the main form or the active window), kept on the desktop, and how they open: at once
// or with rectangles growing from the mouse pointer to the window (KitExplode.h).

#include "platform/gui/Canvas.h"

#include <QPoint>

class TControl;
class TCustomForm;

enum class TKitDlgPosition {
    bpCustom, bpTopLeft, bpTopCenter, bpTopRight, bpCenterLeft, bpCenter, bpCenterRight, bpBottomLeft, bpBottomCenter,
    bpBottomRight
};
enum class TKitDlgPosRel { brScreen, brScreenWorkArea, brMainForm, brActiveWindow };
enum class TKitDlgEffect { deNone, deExplode, deExplodeExt };

// The reference area; the whole screen for brScreen and when the main form or active window
// asked for does not exist.
TRect KitGetReferenceRect(TKitDlgPosRel relation);
// The top-left corner of a window of the given size placed within the reference rectangle,
// then kept inside the desktop (never beyond its right or bottom edge, never negative).
QPoint KitPlacementOrigin(int width, int height, const TRect& reference, TKitDlgPosition position, int desktopWidth,
                          int desktopHeight);
// Moves the window there (its size stays).
void KitPlaceWindow(TControl& window, const TRect& reference, TKitDlgPosition position);
// The opening effects, drawn before the window shows: 40 rectangles from the mouse pointer to
// the window, or (extended) from halfway between the pointer and the window's left edge to the
// window less 10 x 20 pixels; each step waits the kit application's effect delay.
void KitExplode(TCustomForm& form);
void KitExplodeExt(TCustomForm& form);
