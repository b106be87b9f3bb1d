#pragma once
// TKitContainerComponent: a non-visual kit component that shows one picture of an image list,
// addressed by (ListIndex, ImageIndex). The kit's dialogs sit on it: the picture becomes the
// background of the window they build.

#include "widgets/KitBase.h"
#include "widgets/KitCustomImageList.h"

class TKitContainerComponent : public TKitCustomComponent {
public:
    explicit TKitContainerComponent(TComponent* owner);
    ~TKitContainerComponent() override;
    const char* ClassName() const noexcept override { return "TKitContainerComponent"; }

    TKitCustomImageList* ImageList() const noexcept { return imageList_; }
    void SetImageList(TKitCustomImageList* list);
    int ImageIndex() const noexcept { return imageIndex_; }
    // Negative and unchanged values are ignored (as for ListIndex).
    void SetImageIndex(int value);
    int ListIndex() const noexcept { return listIndex_; }
    void SetListIndex(int value);

protected:
    // The list, its pictures or the indexes changed.
    virtual void ImageChanged() {}
    void Notification(TComponent* component, TOperation operation) override;

private:
    TKitCustomImageList* imageList_ = nullptr;
    int imageIndex_ = 0;
    int listIndex_ = 0;
    TKitChangeLink changeLink_;
};
