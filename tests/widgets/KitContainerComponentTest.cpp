// The container component: the picture list it shows from (ImageList, ListIndex, ImageIndex),
// the changes it hears of, the list it lets go of when the list is freed, and the properties it
// publishes for every component on it (the kit's dialogs among them).

#include "GuiTestSupport.h"
#include "KitTestPictureList.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/PropertyRegistry.h"
#include "widgets/KitAbout.h"
#include "widgets/KitContainerComponent.h"
#include "widgets/KitFolderDialogs.h"
#include "widgets/KitImageList.h"
#include "widgets/KitLists.h"
#include "widgets/KitRegistration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Counts the image changes it is told of.
class ProbeComponent : public TKitContainerComponent {
public:
    using TKitContainerComponent::TKitContainerComponent;
    int changes = 0;

protected:
    void ImageChanged() override { ++changes; }
};

TEST(KitContainerComponent, FollowsItsListAndIndexesAndLetsGoOfAFreedList)
{
    TComponent owner(nullptr);
    auto* first = new TestQuarterPictureList(&owner);
    auto* second = new TestQuarterPictureList(&owner);
    ProbeComponent component(nullptr);
    EXPECT_EQ(component.ImageList(), nullptr);
    EXPECT_EQ(component.ImageIndex(), 0);
    EXPECT_EQ(component.ListIndex(), 0);

    component.SetImageList(first);
    EXPECT_EQ(component.ImageList(), first);
    EXPECT_EQ(component.changes, 1);
    component.SetImageList(first);
    EXPECT_EQ(component.changes, 1) << "the same list again is no change";
    first->Change();
    EXPECT_EQ(component.changes, 2) << "the list's changes reach it";

    // Negative and unchanged indexes are ignored.
    struct Step {
        const char* what;
        void (TKitContainerComponent::*set)(int);
        int value;
        int imageIndex;
        int listIndex;
        bool changed;
    };
    const Step steps[] = {
        {"image 3", &TKitContainerComponent::SetImageIndex, 3, 3, 0, true},
        {"image 3 again", &TKitContainerComponent::SetImageIndex, 3, 3, 0, false},
        {"image -1", &TKitContainerComponent::SetImageIndex, -1, 3, 0, false},
        {"image 0", &TKitContainerComponent::SetImageIndex, 0, 0, 0, true},
        {"list 2", &TKitContainerComponent::SetListIndex, 2, 0, 2, true},
        {"list 2 again", &TKitContainerComponent::SetListIndex, 2, 0, 2, false},
        {"list -5", &TKitContainerComponent::SetListIndex, -5, 0, 2, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = component.changes;
        (component.*step.set)(step.value);
        EXPECT_EQ(component.ImageIndex(), step.imageIndex);
        EXPECT_EQ(component.ListIndex(), step.listIndex);
        EXPECT_EQ(component.changes, before + (step.changed ? 1 : 0));
    }

    // Another list: the first one's changes no longer reach it.
    component.SetImageList(second);
    const int afterSwitch = component.changes;
    first->Change();
    EXPECT_EQ(component.changes, afterSwitch);
    second->Change();
    EXPECT_EQ(component.changes, afterSwitch + 1);

    // A freed list is let go of, and that is a change.
    delete second;
    EXPECT_EQ(component.ImageList(), nullptr);
    EXPECT_EQ(component.changes, afterSwitch + 2);
    // Setting none when none is held is no change.
    component.SetImageList(nullptr);
    EXPECT_EQ(component.changes, afterSwitch + 2);

    // A component freed before its list leaves nothing behind in the list.
    {
        ProbeComponent shortLived(nullptr);
        shortLived.SetImageList(first);
    }
    first->Change();
}

// The list and its indexes are the container component's own published properties: every
// component built on it has them, not only the dialogs that register them again.
TEST(KitContainerComponent, PublishesTheListItsIndexesAndTheGlobalListsTag)
{
    TestApplication();
    RegisterKitClasses();
    RegisterKitDialogClasses();
    const TClassInfo* info = FindClassInfo("TKitContainerComponent");
    ASSERT_NE(info, nullptr);
    ProbeComponent component(nullptr);
    ASSERT_EQ(GetClassInfo(component), info);
    for (const char* name : {"ImageList", "ImageIndex", "ListIndex", "Internal"}) {
        EXPECT_NE(FindPublishedProperty(component, name), nullptr) << name;
    }
    TKitAboutDlg about(nullptr);
    TKitDirDlg dir(nullptr);
    for (const TComponent* dialog : {static_cast<const TComponent*>(&about), static_cast<const TComponent*>(&dir)}) {
        for (const char* name : {"ImageList", "ImageIndex", "ListIndex", "Internal"}) {
            EXPECT_EQ(FindPublishedProperty(*dialog, name), FindPublishedProperty(component, name)) << name;
        }
    }

    // The list of the kit's global container is stored by its tag, and read back from it.
    TKitContainer& global = KitGlobalContainer();
    const TPropertyInfo* internal = FindPublishedProperty(component, "Internal");
    struct Case {
        TKitCustomImageList* list;
        const char* tag;  // null: nothing is written
    };
    TComponent owner(nullptr);
    auto* own = new TestQuarterPictureList(&owner);
    own->SetName("own");
    const Case cases[] = {
        {&global.ImageList(), "KITIML30"},
        {&global.BitmapList(), "KITBML30"},
        {own, nullptr},  // an ordinary reference by name
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag != nullptr ? c.tag : "no tag");
        component.SetImageList(c.list);
        const std::optional<std::string> written = internal->writeBinary(component);
        ASSERT_EQ(written.has_value(), c.tag != nullptr);
        if (c.tag != nullptr) {
            EXPECT_EQ(*written, c.tag);
            ProbeComponent read(nullptr);
            internal->readBinary(read, *written);
            EXPECT_EQ(read.ImageList(), c.list);
        }
    }
}

// A dialog in a form description names the global container's image list by the tag.
TEST(KitContainerComponent, ADialogReadsTheGlobalListByItsTag)
{
    TestApplication();
    RegisterKitClasses();
    RegisterKitDialogClasses();
    const std::string text = "object form: TForm\n"
                             "  object about: TKitAboutDlg\n"
                             "    Internal = {4B4954494D4C3330}\n"  // KITIML30
                             "    ListIndex = 1\n"
                             "  end\n"
                             "  object folders: TKitDirDlg\n"
                             "    Internal = {4B4954574C563330}\n"  // KITWVL30: no picture list
                             "  end\n"
                             "end\n";
    std::unique_ptr<TComponent> root(CreateComponentFromText(text, "form.form", nullptr));
    auto* about = dynamic_cast<TKitAboutDlg*>(root->FindComponent("about"));
    auto* folders = dynamic_cast<TKitDirDlg*>(root->FindComponent("folders"));
    ASSERT_NE(about, nullptr);
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(about->ImageList(), &KitGlobalContainer().ImageList());
    EXPECT_EQ(about->ListIndex(), 1);
    EXPECT_EQ(folders->ImageList(), nullptr);
}

}  // namespace
