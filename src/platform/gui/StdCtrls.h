/*
 * Declares the standard controls as classes over TControl or TWinControl, each tied to a Qt widget
 * that its accessor returns as a pointer. Properties live in private fields and are read inline;
 * some setters are defined elsewhere, while others only store the value, and a few properties are
 * plain public fields. TMemo, TComboBox and TListBox keep their entries in a TControlItems, which
 * is a TStringList the control watches. The base control reaches each class's text through the
 * ApplyText and GetText overrides.
 */
#pragma once
// Standard controls: labels, edits, memos, buttons, check boxes, radio buttons, combo boxes,
// list boxes and group boxes. The events each fires are listed in Controls.h.

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Classes.h"

#include <string>

// These Qt classes are only named, not included; every widget accessor returns a pointer, so the
// declaration is enough.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

enum class TTextLayout { tlTop, tlCenter, tlBottom };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
// Checked() in TCheckBox is true only for cbChecked, so cbGrayed reads as not checked.
enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// Keeps a control's item list and its Qt widget in step: `sync` runs after every change of the
// list (the control owns the list's OnChange).
class TControlItems : public TStringList {
public:
    // Takes no arguments, so whatever it updates must be reached through what the owning control
    // captured when it set it.
    std::function<void()> Sync;
    TControlItems();
    // What the widget shows now, kept unless KeepShownTexts is off (a widget that reads the texts
    // from the list itself needs no copy of them).
    std::vector<std::string> Shown;
    bool KeepShownTexts = true;
    // The list differs from what the widget shows by one item appended at its end; lets that
    // change be applied as such.
    bool OnlyAppendedOne() const;
    // Call once the widget matches the list; OnlyAppendedOne compares the list against the state
    // recorded here.
    void MarkShown();

private:
    uint64_t shownChange_ = 0;
    int shownCount_ = 0;
};

// Only named here; TComboBox holds it by raw pointer.
class TComboItemsModel;

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    const char* ClassName() const noexcept override { return "TLabel"; }
    // The getters return the fields; by default AutoSize and ShowAccelChar are on, and WordWrap
    // and Transparent are off.
    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool value);
    bool WordWrap() const noexcept { return wordWrap_; }
    void SetWordWrap(bool value);
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const noexcept { return layout_; }
    void SetLayout(TTextLayout value);
    bool Transparent() const noexcept { return transparent_; }
    void SetTransparent(bool value);
    bool ShowAccelChar() const noexcept { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    TWinControl* FocusControl() const noexcept { return focusControl_; }
    // Only stores the pointer, unlike the other TLabel setters, which are defined out of line.
    void SetFocusControl(TWinControl* control) { focusControl_ = control; }
    QLabel* LabelWidget() const;

protected:
    void ApplyText(const std::string& text) override;
    void ApplyFont() override;
    int ColorRole() const override;
    void AdjustSize();
    void UpdateAlignment();
    void Loaded() override;

private:
    bool autoSize_ = true;
    bool wordWrap_ = false;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool transparent_ = false;
    bool showAccelChar_ = true;
    TWinControl* focusControl_ = nullptr;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    const char* ClassName() const noexcept override { return "TEdit"; }
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool value);
    int MaxLength() const noexcept { return maxLength_; }
    void SetMaxLength(int value);
    char PasswordChar() const noexcept { return passwordChar_; }
    void SetPasswordChar(char value);
    TEditCharCase CharCase() const noexcept { return charCase_; }
    // Only stores the value; no widget call happens here.
    void SetCharCase(TEditCharCase value) { charCase_ = value; }
    // A plain field, so assigning it calls no code.
    bool AutoSelect = true;
    bool Modified() const noexcept { return modified_; }
    // Only stores the flag; nothing is fired here.
    void SetModified(bool value) { modified_ = value; }
    void SelectAll();
    // Goes through the base SetText, so the text takes the same path as any other assignment.
    void Clear() { SetText(""); }
    QLineEdit* EditWidget() const;
    TNotifyEvent OnChange;

protected:
    std::string GetText() const override;
    void ApplyText(const std::string& text) override;
    int ColorRole() const override;
    bool ClicksFromMouse() const override { return false; }

private:
    bool readOnly_ = false;
    int maxLength_ = 0;
    char passwordChar_ = '\0';
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
    bool modified_ = false;
    int codeChange_ = 0;
};

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    const char* ClassName() const noexcept override { return "TMemo"; }
    // The lines; changing them changes the text (and fires OnChange).
    TStrings& Lines() noexcept { return lines_; }
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool value);
    int MaxLength() const noexcept { return maxLength_; }
    // Only stores the value, unlike TEdit::SetMaxLength, which is defined out of line.
    void SetMaxLength(int value) { maxLength_ = value; }
    bool WordWrap() const noexcept { return wordWrap_; }
    void SetWordWrap(bool value);
    TScrollStyle ScrollBars() const noexcept { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    // Plain fields; assigning them calls no code.
    bool WantReturns = true;
    bool WantTabs = false;
    // Caret position in characters from the start of the text (line ends count as CR LF).
    int SelStart() const;
    void SetSelStart(int value);
    void ScrollToCaret();
    // TStrings::Clear does nothing on an empty list, so clearing an empty memo reports no change.
    void Clear() { lines_.Clear(); }
    QPlainTextEdit* MemoWidget() const;
    TNotifyEvent OnChange;

protected:
    std::string GetText() const override;
    void ApplyText(const std::string& text) override;
    int ColorRole() const override;
    bool ClicksFromMouse() const override { return false; }

private:
    void LinesChanged();
    // Exposed through Lines() as a TStrings&, so callers see only the base list interface.
    TControlItems lines_;
    bool readOnly_ = false;
    int maxLength_ = 0;
    bool wordWrap_ = true;
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
    int codeChange_ = 0;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    const char* ClassName() const noexcept override { return "TButton"; }
    TModalResult ModalResult() const noexcept { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }
    bool Default() const noexcept { return default_; }
    void SetDefault(bool value);
    bool Cancel() const noexcept { return cancel_; }
    // Only stores the flag, while SetDefault is defined out of line.
    void SetCancel(bool value) { cancel_ = value; }
    void Click() override;
    QPushButton* ButtonWidget() const;

protected:
    void ApplyText(const std::string& text) override;
    bool ClicksFromMouse() const override { return false; }

private:
    TModalResult modalResult_ = TModalResult::mrNone;
    bool default_ = false;
    bool cancel_ = false;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    const char* ClassName() const noexcept override { return "TCheckBox"; }
    bool Checked() const noexcept { return state_ == TCheckBoxState::cbChecked; }
    // Fires OnClick when the state changes.
    void SetChecked(bool value);
    TCheckBoxState State() const noexcept { return state_; }
    void SetState(TCheckBoxState value);
    bool AllowGrayed() const noexcept { return allowGrayed_; }
    void SetAllowGrayed(bool value);
    // A plain field with no setter, so a change reaches the widget only if other code reads it.
    TAlignment Alignment = TAlignment::taRightJustify;
    QCheckBox* CheckBoxWidget() const;

protected:
    void ApplyText(const std::string& text) override;
    bool ClicksFromMouse() const override { return false; }

private:
    TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
    bool allowGrayed_ = false;
};

class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    const char* ClassName() const noexcept override { return "TRadioButton"; }
    bool Checked() const noexcept { return checked_; }
    // Checking fires OnClick and unchecks the radio buttons of the same parent.
    void SetChecked(bool value);
    QRadioButton* RadioWidget() const;

protected:
    void ApplyText(const std::string& text) override;
    bool ClicksFromMouse() const override { return false; }

private:
    void SiblingsUnchecked();
    bool checked_ = false;
};

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;
    const char* ClassName() const noexcept override { return "TComboBox"; }
    TStrings& Items() noexcept { return items_; }
    // Returns the cached itemIndex_ without asking the widget; TListBox declares no such field and
    // computes ItemIndex out of line.
    int ItemIndex() const noexcept { return itemIndex_; }
    void SetItemIndex(int value);
    TComboBoxStyle Style() const noexcept { return style_; }
    void SetStyle(TComboBoxStyle value);
    // Sorting belongs to the item list. Turning it on sorts the items already there and fires a
    // list change. After that, inserting at a position throws, so only Add can place items.
    bool Sorted() const noexcept { return items_.Sorted(); }
    void SetSorted(bool value) { items_.SetSorted(value); }
    int MaxLength() const noexcept { return maxLength_; }
    void SetMaxLength(int value);
    int DropDownCount() const noexcept { return dropDownCount_; }
    void SetDropDownCount(int value);
    // A plain field, unlike TEdit's getter and setter pair.
    TEditCharCase CharCase = TEditCharCase::ecNormal;
    void Clear();
    QComboBox* ComboWidget() const;
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    std::string GetText() const override;
    void ApplyText(const std::string& text) override;
    int ColorRole() const override;
    bool ClicksFromMouse() const override { return false; }

private:
    void SyncItems();
    void Loaded() override;
    TControlItems items_;
    TComboItemsModel* model_ = nullptr;  // owned by the widget
    int itemIndex_ = -1;
    // Starts at -2, a value that neither a real index nor -1 can take.
    int pendingIndex_ = -2;
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    int maxLength_ = 0;
    // Shows 8 by default.
    int dropDownCount_ = 8;
    int codeChange_ = 0;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);
    const char* ClassName() const noexcept override { return "TListBox"; }
    TStrings& Items() noexcept { return items_; }
    int ItemIndex() const;
    void SetItemIndex(int value);
    bool Sorted() const noexcept { return items_.Sorted(); }
    void SetSorted(bool value) { items_.SetSorted(value); }
    bool MultiSelect() const noexcept { return multiSelect_; }
    void SetMultiSelect(bool value);
    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    int SelCount() const;
    int Count() const { return items_.Count(); }
    void Clear() { items_.Clear(); }
    QListWidget* ListWidget() const;

protected:
    int ColorRole() const override;
    bool ClicksFromMouse() const override { return false; }
    // SyncItems is virtual, and items_, codeChange_ and pendingIndex_ are protected, so a derived
    // list box can take over how the items reach the widget.
    virtual void SyncItems();
    void Loaded() override;
    TControlItems items_;
    int codeChange_ = 0;
    int pendingIndex_ = -2;

private:
    bool multiSelect_ = false;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    const char* ClassName() const noexcept override { return "TGroupBox"; }
    // Overrides the area that children are aligned within.
    QRect AlignRect() const override;

protected:
    void ApplyText(const std::string& text) override;
};
