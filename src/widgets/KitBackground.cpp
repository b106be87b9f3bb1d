/*
 * Finds the background provider of a kit control's parent and answers through it: the parent's
 * picture, its palette, points mapped into picture coordinates, and copies of the picture under a
 * rectangle. It also tells a provider's other children to update. Every query goes through
 * ParentBackProvider, which on a form searches the form's owned non-control components and
 * elsewhere asks the parent itself.
 */
#include "widgets/KitBackground.h"

#include "platform/gui/Forms.h"

IKitBackground* FindFormBackProvider(const TCustomForm& form)
{
    for (int i = 0; i < form.ComponentCount(); ++i) {
        TComponent* component = form.Components(i);
        // Controls are skipped, so only non-visual components can be the form's provider. The
        // first one found in component order wins.
        if (dynamic_cast<TControl*>(component) != nullptr) {
            continue;
        }
        if (auto* provider = KitSupports<IKitBackground>(component)) {
            return provider;
        }
    }
    return nullptr;
}

IKitBackground* ParentBackProvider(const TControl& control)
{
    TWinControl* parent = control.Parent();
    if (parent == nullptr) {
        return nullptr;
    }
    if (auto* form = dynamic_cast<TCustomForm*>(parent)) {
        return FindFormBackProvider(*form);
    }
    return KitSupports<IKitBackground>(parent);
}

const QImage* GetParentBackBitmap(const TControl& control)
{
    IKitBackground* provider = ParentBackProvider(control);
    return provider != nullptr ? provider->BackBitmap() : nullptr;
}

bool ParentBackValid(const TControl& control)
{
    // The control itself must implement the interface; otherwise the parent's picture does not
    // count for it.
    if (KitSupports<IKitBackground>(const_cast<TControl*>(&control)) == nullptr) {
        return false;
    }
    IKitBackground* provider = ParentBackProvider(control);
    if (provider == nullptr || !provider->HasBackBitmap()) {
        return false;
    }
    // On a form the picture is valid whatever its transparency. Inside another control it is valid
    // only while that provider is transparent.
    if (dynamic_cast<TCustomForm*>(control.Parent()) == nullptr) {
        return provider->IsTransparent();
    }
    return true;
}

QPoint MapToParentBack(const TControl& control, QPoint point)
{
    TWinControl* parent = control.Parent();
    if (parent == nullptr) {
        return point;
    }
    // On a form the picture uses the form's client coordinates, so point (5, 5) of a control at
    // (20, 30) maps to (25, 35). Any other provider maps the point itself. A parent that is
    // neither leaves the point unchanged.
    const QPoint origin(control.Left(), control.Top());
    if (dynamic_cast<TCustomForm*>(parent) != nullptr) {
        return point + origin;
    }
    if (auto* provider = KitSupports<IKitBackground>(parent)) {
        return point + provider->BackOffset(origin);
    }
    return point;
}

bool KitParentHasBackBitmap(const TControl& control)
{
    const IKitBackground* provider = ParentBackProvider(control);
    return provider != nullptr && provider->HasBackBitmap();
}

QPoint KitParentBackOffset(const TControl& control, QPoint point)
{
    return KitParentHasBackBitmap(control) ? MapToParentBack(control, point) : point;
}

bool KitCopyParentBackground(const TControl& control, TCanvas& canvas, const TRect& dest)
{
    const QImage* back = GetParentBackBitmap(control);
    if (back == nullptr) {
        return false;
    }
    const QPoint origin = MapToParentBack(control, QPoint(dest.Left, dest.Top));
    // The source rectangle has the size of dest, moved to where dest's corner falls in the
    // picture.
    canvas.CopyRect(dest, *back, {origin.x(), origin.y(), origin.x() + dest.Width(), origin.y() + dest.Height()});
    return true;
}

const TPalette* ParentBackPalette(const TControl& control)
{
    if (!ParentBackValid(control)) {
        return nullptr;
    }
    // ParentBackValid has already made sure the provider exists.
    return ParentBackProvider(control)->BackPalette();
}

void NotifyBackSiblings(TComponent* fill, TComponent* component)
{
    // The component's own provider comes first, and fill's provider is used only when it has none.
    IKitBackground* provider = KitSupports<IKitBackground>(component);
    if (provider == nullptr) {
        provider = KitSupports<IKitBackground>(fill);
    }
    if (provider == nullptr) {
        return;
    }
    for (int i = 0; i < provider->BackChildCount(); ++i) {
        TComponent* child = provider->BackChild(i);
        // Null children and fill itself are skipped. Only children that implement the interface
        // are told to update.
        if (child == nullptr || child == fill) {
            continue;
        }
        if (auto* listener = KitSupports<IKitBackground>(child)) {
            listener->BackgroundUpdate();
        }
    }
}
