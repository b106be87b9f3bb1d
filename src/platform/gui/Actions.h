#pragma once
// Actions: one command (its caption, hint, enabled and visible state, picture and handler)
// that several controls show and run. A control holds a TActionLink to the action; the link
// tells the control when the action changes and runs the action when the control is clicked.

#include "platform/classes/Components.h"
#include "platform/rtl/Classes.h"

#include <functional>
#include <string>
#include <vector>

class TActionLink;
class TActionList;
class TControl;
class TImageList;

class TBasicAction : public TComponent {
public:
    explicit TBasicAction(TComponent* owner) : TComponent(owner) {}
    ~TBasicAction() override;
    const char* ClassName() const noexcept override { return "TBasicAction"; }

    // Runs OnExecute; false when there is none.
    virtual bool Execute();
    // Tells every linked control that the action changed.
    void Change();

    TNotifyEvent OnExecute;

private:
    friend class TActionLink;
    std::vector<TActionLink*> links_;
};

class TCustomAction : public TBasicAction {
public:
    explicit TCustomAction(TComponent* owner) : TBasicAction(owner) {}
    ~TCustomAction() override;
    const char* ClassName() const noexcept override { return "TCustomAction"; }

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(const std::string& value);
    const std::string& Hint() const noexcept { return hint_; }
    void SetHint(const std::string& value);
    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool value);
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool value);
    // The action's picture in its list's Images; -1 for none.
    int ImageIndex() const noexcept { return imageIndex_; }
    void SetImageIndex(int value);
    TActionList* ActionList() const noexcept { return actionList_; }
    // Joins the list (and leaves the one it was in).
    void SetActionList(TActionList* list);

    // A disabled action does not run.
    bool Execute() override;

private:
    friend class TActionList;
    void LeaveList();
    std::string caption_;
    std::string hint_;
    bool enabled_ = true;
    bool visible_ = true;
    int imageIndex_ = -1;
    TActionList* actionList_ = nullptr;
};

class TAction : public TCustomAction {
public:
    explicit TAction(TComponent* owner) : TCustomAction(owner) {}
    const char* ClassName() const noexcept override { return "TAction"; }
};

class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* owner) : TComponent(owner) {}
    ~TActionList() override;
    const char* ClassName() const noexcept override { return "TActionList"; }

    // The pictures of the actions (by their ImageIndex), or null.
    TImageList* Images() const noexcept { return images_; }
    void SetImages(TImageList* images);
    int ActionCount() const noexcept { return static_cast<int>(actions_.size()); }
    TCustomAction* Actions(int index) const { return actions_.at(static_cast<size_t>(index)); }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TCustomAction;
    // Tells the actions' controls that the pictures changed.
    void ChangeActions();
    TImageList* images_ = nullptr;
    std::vector<TCustomAction*> actions_;
};

// A control's hold on an action. The handler runs with the action whenever it changes (and when
// the link takes it); the link lets go by itself when the action is freed.
class TActionLink {
public:
    using TChangeHandler = std::function<void(TBasicAction& action)>;
    explicit TActionLink(TChangeHandler onChange) : onChange_(std::move(onChange)) {}
    ~TActionLink();
    TActionLink(const TActionLink&) = delete;
    TActionLink& operator=(const TActionLink&) = delete;

    TBasicAction* Action() const noexcept { return action_; }
    void SetAction(TBasicAction* action);
    // Runs the action; false without one or when it did not run.
    bool Execute();

private:
    friend class TBasicAction;
    void Detach();
    TBasicAction* action_ = nullptr;
    TChangeHandler onChange_;
};

// Gives the control what a TCustomAction shows: caption, hint, enabled and visible state.
void ApplyActionToControl(TControl& control, const TBasicAction& action);
