/*
 * Keeps raw pointers paired in both directions: each action knows its links and each link its
 * action, and each custom action knows its list and each list its actions. Destructors and setters
 * remove an object from the other side before its pointer can dangle. A setter that changes a
 * value calls Change, which hands the action to each link's handler. ApplyActionToControl is such
 * a handler's body and copies a custom action's state onto a control. An action list watches its
 * image list through free notifications and re-announces its actions when the images change or go.
 */
#include "platform/gui/Actions.h"

#include "platform/gui/Controls.h"
#include "platform/gui/ImgList.h"

#include <algorithm>

// ---- TBasicAction -----------------------------------------------------------------------------

TBasicAction::~TBasicAction()
{
    // A copy, because Detach erases each link from links_; looping over links_ itself would break
    // as it shrinks.
    const std::vector<TActionLink*> links = links_;
    for (TActionLink* link : links) link->Detach();
}

bool TBasicAction::Execute()
{
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

void TBasicAction::Change()
{
    // A copy, because a handler may take or drop links while the loop runs.
    const std::vector<TActionLink*> links = links_;
    for (TActionLink* link : links) {
        if (link->onChange_) link->onChange_(*this);
    }
}

// ---- TCustomAction ----------------------------------------------------------------------------

TCustomAction::~TCustomAction()
{
    // Runs before the TBasicAction destructor, so the list never holds a half-destroyed action.
    LeaveList();
}

void TCustomAction::LeaveList()
{
    if (actionList_ == nullptr) return;
    auto& actions = actionList_->actions_;
    // Erase-remove takes out every copy of this; if it is absent, nothing changes.
    actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
    actionList_ = nullptr;
}

void TCustomAction::SetCaption(const std::string& value)
{
    if (value == caption_) return;
    caption_ = value;
    Change();
}

void TCustomAction::SetHint(const std::string& value)
{
    if (value == hint_) return;
    hint_ = value;
    Change();
}

void TCustomAction::SetEnabled(bool value)
{
    if (value == enabled_) return;
    enabled_ = value;
    Change();
}

void TCustomAction::SetVisible(bool value)
{
    if (value == visible_) return;
    visible_ = value;
    Change();
}

void TCustomAction::SetImageIndex(int value)
{
    if (value == imageIndex_) return;
    imageIndex_ = value;
    Change();
}

void TCustomAction::SetActionList(TActionList* list)
{
    // Passing the same list does nothing and sends no Change; passing null just leaves the old
    // list.
    if (list == actionList_) return;
    LeaveList();
    actionList_ = list;
    if (actionList_ != nullptr) actionList_->actions_.push_back(this);
    // Fires even when only membership changed, so controls can pick up the new list's images.
    Change();
}

bool TCustomAction::Execute()
{
    // Short-circuits: a disabled action returns false without calling OnExecute.
    return enabled_ && TBasicAction::Execute();
}

// ---- TActionList ------------------------------------------------------------------------------

TActionList::~TActionList()
{
    // A copy, because LeaveList erases each action from actions_.
    const std::vector<TCustomAction*> actions = actions_;
    for (TCustomAction* action : actions) action->LeaveList();
}

void TActionList::SetImages(TImageList* images)
{
    if (images == images_) return;
    if (images_ != nullptr) images_->RemoveFreeNotification(this);
    images_ = images;
    if (images_ != nullptr) images_->FreeNotification(this);
    ChangeActions();
}

void TActionList::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Clears the pointer to an image list being freed, so it never dangles.
    if (operation == TOperation::opRemove && component != nullptr && component == images_) {
        images_ = nullptr;
        ChangeActions();
    }
}

void TActionList::ChangeActions()
{
    // Skips the announcements while the list itself is being destroyed.
    if (IsDestroying()) return;
    for (TCustomAction* action : actions_) action->Change();
}

// ---- TActionLink ------------------------------------------------------------------------------

TActionLink::~TActionLink()
{
    Detach();
}

void TActionLink::Detach()
{
    if (action_ == nullptr) return;
    auto& links = action_->links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
    action_ = nullptr;
}

void TActionLink::SetAction(TBasicAction* action)
{
    if (action == action_) return;
    Detach();
    action_ = action;
    if (action_ == nullptr) return;
    action_->links_.push_back(this);
    // Called at once, so the control shows the new action's state without waiting for a change.
    if (onChange_) onChange_(*action_);
}

bool TActionLink::Execute()
{
    return action_ != nullptr && action_->Execute();
}

void ApplyActionToControl(TControl& control, const TBasicAction& action)
{
    // A plain TBasicAction has no caption or state, so the control is left as it is.
    const auto* custom = dynamic_cast<const TCustomAction*>(&action);
    if (custom == nullptr) return;
    control.SetCaption(custom->Caption());
    control.SetHint(custom->Hint());
    control.SetEnabled(custom->Enabled());
    control.SetVisible(custom->Visible());
}
