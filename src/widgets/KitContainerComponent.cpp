/*
 * Holds the image list reference and the (ListIndex, ImageIndex) pair, and sends every change to
 * them, and each change the list reports through the change link, into the virtual ImageChanged.
 */
#include "widgets/KitContainerComponent.h"

TKitContainerComponent::TKitContainerComponent(TComponent* owner) : TKitCustomComponent(owner)
{
    changeLink_.OnChange = [this](TObject*) { ImageChanged(); };
}

TKitContainerComponent::~TKitContainerComponent()
{
    // Cleared first, so a change reported through the link from here on calls nothing.
    changeLink_.OnChange = nullptr;
    KitUnlinkController(imageList_, changeLink_, this);
}

void TKitContainerComponent::SetImageList(TKitCustomImageList* list)
{
    if (KitRelinkController(imageList_, list, changeLink_, this)) ImageChanged();
}

void TKitContainerComponent::SetImageIndex(int value)
{
    if (value < 0 || value == imageIndex_) return;
    imageIndex_ = value;
    ImageChanged();
}

void TKitContainerComponent::SetListIndex(int value)
{
    if (value < 0 || value == listIndex_) return;
    listIndex_ = value;
    ImageChanged();
}

void TKitContainerComponent::Notification(TComponent* component, TOperation operation)
{
    TKitCustomComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component != nullptr && component == imageList_) {
        imageList_ = nullptr;
        // A list freed while this component is itself being destroyed only clears the pointer.
        if (!IsDestroying()) ImageChanged();
    }
}
