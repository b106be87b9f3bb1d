// The ticket editor's QA workflow (level, step check) and its change history.

#include "app/editors/TicketEditor.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

// ---------------------------------------------------------------------------------------------
// QA level

int Tmainissuefrm::QaLevel()
{
    // Each test needs every earlier one to pass, so the result is the first step not reached, from
    // 0 to 6. For example, an investigator named, investigate and resolve ticked but cb_assigned
    // empty gives 2, whatever verify or approval show. The Approved and Closed setting texts are
    // compared exactly.
    const std::string approved = SettingText(Setting::Approved);
    const std::string closed = SettingText(Setting::Closed);
    // Level 0: no investigator is named, so no tick is looked at.
    if (cb_investigate->Text().empty()) {
        return 0;
    }
    if (!investigate->Checked()) {
        return 1;
    }
    if (!resolve->Checked() || cb_assigned->Text().empty()) {
        return 2;
    }
    if (!verify->Checked() || cb_verify->Text().empty()) {
        return 3;
    }
    // Approval needs all three: the tick, a status equal to the Approved setting text, and a named
    // approver.
    if (!approvaldate->Checked() || approvalstatus->Text() != approved || approvedby->Text().empty()) {
        return 4;
    }
    // Level 6 is reached only with the completed box ticked and the status equal to the Closed
    // setting text.
    if (!ck_completed->Checked() || cb_status->Text() != closed) {
        return 5;
    }
    return 6;
}

void Tmainissuefrm::ComputeQaLevel()
{
    // The level is written as text into qastatus, which CheckQaSteps reads back with StrToInt.
    // With AutoQALevel on, the Action item at the same index (0 to 6) is selected and its text is
    // copied into the box.
    RunUserHandler([this] {
        const int level = QaLevel();
        qastatus->SetText(IntToStr(level));
        if (SettingOn(Setting::AutoQALevel)) {
            action->SetItemIndex(level);
            // The Action list is expected in the order of the levels; a shorter list leaves no
            // item to take and the lookup fails.
            action->SetText(action->Items().Strings(action->ItemIndex()));
        }
    });
}

void Tmainissuefrm::refreshqabtnClick(TObject*)
{
    // The refresh button recomputes the level from the current fields; nothing is unticked here.
    ComputeQaLevel();
}

void Tmainissuefrm::CheckQaSteps()
{
    RunUserHandler([this] {
        // With the setting off, or before any level has been computed (qastatus empty), no box is
        // checked or changed.
        if (!SettingOn(Setting::QASteps) || qastatus->Text().empty()) {
            return;
        }
        const std::string approved = SettingText(Setting::Approved);
        const std::string closed = SettingText(Setting::Closed);
        // Each test sees the boxes as they were when the check began: an untick made by an
        // earlier test lowers the level later tests see, but does not hide a box from the
        // status tests, so a wrong approval or closure status is always reported.
        const bool investigateTicked = investigate->Checked();
        const bool resolveTicked = resolve->Checked();
        const bool verifyTicked = verify->Checked();
        const bool approvalTicked = approvaldate->Checked();
        const bool completedTicked = ck_completed->Checked();

        // Message 54 heads the warning; it is shown only if at least one test below adds a line.
        std::string text = Message(54);
        bool fired = false;
        // Each call recomputes and reads back the level, so a box unticked by an earlier test
        // lowers what later tests see. Example: an investigator named, investigate unticked,
        // resolve and verify ticked gives level 1; test two unticks resolve and the level stays 1,
        // so test three unticks verify too.
        auto level = [this] {
            ComputeQaLevel();
            return StrToInt(qastatus->Text());
        };
        // Each failing test appends its message on a new line, marks the dialog as due and then
        // runs its own untick.
        auto fail = [&](int message, auto untick) {
            text += "\r\n" + Message(message);
            fired = true;
            untick();
        };
        if (level() <= 1 && investigateTicked) {
            fail(55, [this] { investigate->SetChecked(false); });
        }
        if (level() <= 2 && resolveTicked) {
            fail(56, [this] { resolve->SetChecked(false); });
        }
        if (level() <= 3 && verifyTicked) {
            fail(57, [this] { verify->SetChecked(false); });
        }
        if (level() <= 4 && approvalTicked) {
            fail(58, [this] { approvaldate->SetChecked(false); });
        }
        // Called only to refresh qastatus and the Action box after the approval untick above; the
        // returned level is not used.
        level();
        if (approvalTicked && approvalstatus->Text() != approved) {
            fail(59, [this] { approvaldate->SetChecked(false); });
        }
        // After an approval untick the level is at most 4, so a ticked completed box is always
        // flagged here as well.
        if (level() <= 5 && completedTicked) {
            fail(60, [this] { ck_completed->SetChecked(false); });
        }
        // Refreshes the shown level after a completed-box untick; the status test below uses the
        // snapshot, not this level.
        level();
        if (completedTicked && cb_status->Text() != closed) {
            fail(31, [this] { ck_completed->SetChecked(false); });
        }
        // Message 32 closes the text; the dialog has a single OK button and the unticks have
        // already been made.
        if (fired) {
            text += "\r\n" + Message(32);
            MessageDlg(text, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        }
    });
}

// ---------------------------------------------------------------------------------------------
// History slots

bool Tmainissuefrm::AutoHistory() const
{
    // Only automatic recording depends on this setting; the popup-menu sentences below are written
    // whatever it says.
    return SettingOn(Setting::AutoHistory);
}

std::string Tmainissuefrm::SlotValue(THistorySlot slot) const
{
    // The addhistory box's item list stores one remembered value per THistorySlot, at the slot's
    // numeric index.
    TStrings& items = addhistory->Items();
    const int index = static_cast<int>(slot);
    // A slot not yet stored reads as empty, e.g. slot index 5 on a three-item list gives "".
    return index < items.Count() ? items[index] : std::string();
}

void Tmainissuefrm::SetSlotValue(THistorySlot slot, const std::string& value)
{
    TStrings& items = addhistory->Items();
    const int index = static_cast<int>(slot);
    // Pads with empty items until the index exists: an empty list and slot index 3 gets four
    // items, then item 3 is set.
    while (items.Count() <= index) {
        items.Add("");
    }
    items.SetStrings(index, value);
}

std::string Tmainissuefrm::PickerText(const TDateTimePicker& picker) const
{
    // An unticked picker is remembered as an empty string, whatever date it still shows.
    return picker.Checked() ? DateToStr(picker.Date()) : std::string();
}

void Tmainissuefrm::RememberCombo(THistorySlot slot, const TComboBox& combo)
{
    // Called on entering a field, so the value from before the edit is stored for the old > new
    // line written on change.
    if (AutoHistory()) {
        SetSlotValue(slot, combo.Text());
    }
}

void Tmainissuefrm::RememberPicker(THistorySlot slot, const TDateTimePicker& picker)
{
    if (AutoHistory()) {
        SetSlotValue(slot, PickerText(picker));
    }
}

void Tmainissuefrm::RememberLoadedValues()
{
    // Every slot is written here regardless of AutoHistory, giving the old values for the first
    // change of each field. The completed box and the reminder picker have no slot.
    SetSlotValue(THistorySlot::Available, cb_available->Text());
    SetSlotValue(THistorySlot::Category, cb_category->Text());
    SetSlotValue(THistorySlot::Readiness, cb_readiness->Text());
    SetSlotValue(THistorySlot::Result, cb_result->Text());
    SetSlotValue(THistorySlot::Status, cb_status->Text());
    SetSlotValue(THistorySlot::Due, PickerText(*dt_due));
    SetSlotValue(THistorySlot::Started, PickerText(*dt_started));
    SetSlotValue(THistorySlot::Finished, PickerText(*dt_finished));
    SetSlotValue(THistorySlot::Investigator, cb_investigate->Text());
    SetSlotValue(THistorySlot::Assigned, cb_assigned->Text());
    SetSlotValue(THistorySlot::Verifier, cb_verify->Text());
    SetSlotValue(THistorySlot::Approver, approvedby->Text());
    SetSlotValue(THistorySlot::Reproduce, cb_reproduce->Text());
    SetSlotValue(THistorySlot::Investigate, PickerText(*investigate));
    SetSlotValue(THistorySlot::Resolve, PickerText(*resolve));
    SetSlotValue(THistorySlot::Verify, PickerText(*verify));
    SetSlotValue(THistorySlot::ApprovalStatus, approvalstatus->Text());
    SetSlotValue(THistorySlot::ApprovalDate, PickerText(*approvaldate));
}

// Each field remembers into the same slot that its change handler below reads.
void Tmainissuefrm::cb_availableEnter(TObject*) { RememberCombo(THistorySlot::Available, *cb_available); }
void Tmainissuefrm::cb_categoryEnter(TObject*) { RememberCombo(THistorySlot::Category, *cb_category); }
void Tmainissuefrm::cb_readinessEnter(TObject*) { RememberCombo(THistorySlot::Readiness, *cb_readiness); }
void Tmainissuefrm::cb_resultEnter(TObject*) { RememberCombo(THistorySlot::Result, *cb_result); }
void Tmainissuefrm::cb_statusEnter(TObject*) { RememberCombo(THistorySlot::Status, *cb_status); }
void Tmainissuefrm::cb_investigateEnter(TObject*) { RememberCombo(THistorySlot::Investigator, *cb_investigate); }
void Tmainissuefrm::cb_assignedEnter(TObject*) { RememberCombo(THistorySlot::Assigned, *cb_assigned); }
void Tmainissuefrm::cb_verifyEnter(TObject*) { RememberCombo(THistorySlot::Verifier, *cb_verify); }
void Tmainissuefrm::approvedbyEnter(TObject*) { RememberCombo(THistorySlot::Approver, *approvedby); }
void Tmainissuefrm::cb_reproduceEnter(TObject*) { RememberCombo(THistorySlot::Reproduce, *cb_reproduce); }
void Tmainissuefrm::approvalstatusEnter(TObject*) { RememberCombo(THistorySlot::ApprovalStatus, *approvalstatus); }
void Tmainissuefrm::dt_dueEnter(TObject*) { RememberPicker(THistorySlot::Due, *dt_due); }
void Tmainissuefrm::dt_startedEnter(TObject*) { RememberPicker(THistorySlot::Started, *dt_started); }
void Tmainissuefrm::dt_finishedEnter(TObject*) { RememberPicker(THistorySlot::Finished, *dt_finished); }
void Tmainissuefrm::investigateEnter(TObject*) { RememberPicker(THistorySlot::Investigate, *investigate); }
void Tmainissuefrm::resolveEnter(TObject*) { RememberPicker(THistorySlot::Resolve, *resolve); }
void Tmainissuefrm::verifyEnter(TObject*) { RememberPicker(THistorySlot::Verify, *verify); }
void Tmainissuefrm::approvaldateEnter(TObject*) { RememberPicker(THistorySlot::ApprovalDate, *approvaldate); }

// ---------------------------------------------------------------------------------------------
// Change lines

std::string Tmainissuefrm::LabelCaption(const char* labelName) const
{
    // Looks the label up by component name; a missing name or a component that is not a TLabel
    // gives an empty caption.
    const auto* label = dynamic_cast<const TLabel*>(FindComponent(labelName));
    return label != nullptr ? label->Caption() : std::string();
}

std::string Tmainissuefrm::PersonLabel(const char* labelName) const
{
    // Person labels get the grp5 caption after a space, e.g. label caption plus group caption.
    return LabelCaption(labelName) + " " + grp5->Caption();
}

void Tmainissuefrm::AddHistoryLine(const std::string& line)
{
    history->Lines().Add(line);
}

void Tmainissuefrm::ScrollHistory()
{
    // Called by every change handler, also when AutoHistory is off and no line was added.
    history->ScrollToCaret();
}

void Tmainissuefrm::ComboChanged(THistorySlot slot, const std::string& label, const TComboBox& combo)
{
    if (AutoHistory()) {
        // Gives e.g. "Category: A > B, (today)". The slot is not updated here: it changes only on
        // the next Enter or RememberLoadedValues, so two changes within one focus both show the
        // value from before that focus.
        AddHistoryLine(label + ": " + SlotValue(slot) + " > " + combo.Text() + ", (" + Today() + ")");
    }
    ScrollHistory();
}

void Tmainissuefrm::PickerChanged(THistorySlot slot, const char* labelName, const TDateTimePicker& picker)
{
    if (AutoHistory()) {
        // An unticked picker's new value is a single space, while PickerText remembers the old
        // unticked value as an empty string.
        const std::string value = picker.Checked() ? DateToStr(picker.Date()) : std::string(" ");
        AddHistoryLine(LabelCaption(labelName) + ": " + SlotValue(slot) + " > " + value + ", (" + Today() + ")");
    }
    ScrollHistory();
}

void Tmainissuefrm::cb_availableChange(TObject*) { ComboChanged(THistorySlot::Available, LabelCaption("lb_available"), *cb_available); }
void Tmainissuefrm::cb_categoryChange(TObject*) { ComboChanged(THistorySlot::Category, LabelCaption("lb_category"), *cb_category); }
void Tmainissuefrm::cb_readinessChange(TObject*) { ComboChanged(THistorySlot::Readiness, LabelCaption("lb_readiness"), *cb_readiness); }
void Tmainissuefrm::cb_resultChange(TObject*) { ComboChanged(THistorySlot::Result, LabelCaption("lb_result"), *cb_result); }
void Tmainissuefrm::cb_investigateChange(TObject*) { ComboChanged(THistorySlot::Investigator, PersonLabel("lb_investigate"), *cb_investigate); }
void Tmainissuefrm::cb_assignedChange(TObject*) { ComboChanged(THistorySlot::Assigned, PersonLabel("lb_assigned"), *cb_assigned); }
void Tmainissuefrm::cb_verifyChange(TObject*) { ComboChanged(THistorySlot::Verifier, PersonLabel("lb_verified"), *cb_verify); }
void Tmainissuefrm::approvedbyChange(TObject*) { ComboChanged(THistorySlot::Approver, PersonLabel("lb_approved"), *approvedby); }
void Tmainissuefrm::cb_reproduceChange(TObject*) { ComboChanged(THistorySlot::Reproduce, LabelCaption("lb_reproduce"), *cb_reproduce); }
void Tmainissuefrm::approvalstatusChange(TObject*) { ComboChanged(THistorySlot::ApprovalStatus, LabelCaption("lb_approvalstatus"), *approvalstatus); }

void Tmainissuefrm::cb_statusChange(TObject*)
{
    RunUserHandler([this] {
        // The date is read once, so both branches use the same day.
        const TDateTime today = Date();
        // A status equal to the Closed setting text ticks completed, clears the reminder and ticks
        // the finished date at today; any other status unticks both, and the finished picker still
        // holds today's date. The status line is added after these changes.
        if (cb_status->Text() == SettingText(Setting::Closed)) {
            ck_completed->SetChecked(true);
            dt_reminder->SetChecked(false);
            dt_finished->SetDate(today);
            dt_finished->SetChecked(true);
        } else {
            ck_completed->SetChecked(false);
            dt_finished->SetDate(today);
            dt_finished->SetChecked(false);
        }
        ComboChanged(THistorySlot::Status, LabelCaption("lb_status"), *cb_status);
    });
}

// The label is passed by name here; PickerChanged looks up its caption itself.
void Tmainissuefrm::dt_dueClick(TObject*) { PickerChanged(THistorySlot::Due, "lb_due", *dt_due); }
void Tmainissuefrm::dt_dueCloseUp(TObject*) { PickerChanged(THistorySlot::Due, "lb_due", *dt_due); }
void Tmainissuefrm::dt_startedClick(TObject*) { PickerChanged(THistorySlot::Started, "lb_started", *dt_started); }
void Tmainissuefrm::dt_startedCloseUp(TObject*) { PickerChanged(THistorySlot::Started, "lb_started", *dt_started); }
void Tmainissuefrm::dt_finishedClick(TObject*) { PickerChanged(THistorySlot::Finished, "lb_finished", *dt_finished); }
void Tmainissuefrm::dt_finishedCloseUp(TObject*) { PickerChanged(THistorySlot::Finished, "lb_finished", *dt_finished); }
void Tmainissuefrm::investigateClick(TObject*) { PickerChanged(THistorySlot::Investigate, "lb_invest", *investigate); }
void Tmainissuefrm::investigateCloseUp(TObject*) { PickerChanged(THistorySlot::Investigate, "lb_invest", *investigate); }
void Tmainissuefrm::resolveClick(TObject*) { PickerChanged(THistorySlot::Resolve, "lb_resol", *resolve); }
void Tmainissuefrm::resolveCloseUp(TObject*) { PickerChanged(THistorySlot::Resolve, "lb_resol", *resolve); }
void Tmainissuefrm::verifyClick(TObject*) { PickerChanged(THistorySlot::Verify, "lb_verif", *verify); }
void Tmainissuefrm::verifyCloseUp(TObject*) { PickerChanged(THistorySlot::Verify, "lb_verif", *verify); }
void Tmainissuefrm::approvaldateClick(TObject*) { PickerChanged(THistorySlot::ApprovalDate, "lb_approv", *approvaldate); }
void Tmainissuefrm::approvaldateCloseUp(TObject*) { PickerChanged(THistorySlot::ApprovalDate, "lb_approv", *approvaldate); }

void Tmainissuefrm::ck_completedClick(TObject*)
{
    if (AutoHistory()) {
        // The completed box has no history slot: the line gives only its caption and the new Yes
        // or No.
        AddHistoryLine(ck_completed->Caption() + (ck_completed->Checked() ? ": Yes" : ": No") + ", (" + Today() + ")");
    }
    ScrollHistory();
}

// ---------------------------------------------------------------------------------------------
// Check-box date pickers: OnChange fires for every change (each keystroke in the date text
// too) and runs only the date-picker workaround; the history line comes from OnClick (a tick
// or untick) and OnCloseUp (a date picked or typed and accepted), once per committed change.

void Tmainissuefrm::PickerToggledByUser(TDateTimePicker& picker)
{
    // With UseManifest on, each change event inverts the picker's tick, e.g. ticked becomes
    // unticked; with it off nothing happens.
    if (SettingOn(Setting::UseManifest)) {
        picker.SetChecked(!picker.Checked());
    }
}

// The reminder picker takes part in the workaround but has no history slot or change line.
void Tmainissuefrm::dt_reminderChange(TObject*) { PickerToggledByUser(*dt_reminder); }
void Tmainissuefrm::dt_startedChange(TObject*) { PickerToggledByUser(*dt_started); }
void Tmainissuefrm::dt_dueChange(TObject*) { PickerToggledByUser(*dt_due); }
void Tmainissuefrm::dt_finishedChange(TObject*) { PickerToggledByUser(*dt_finished); }
void Tmainissuefrm::investigateChange(TObject*) { PickerToggledByUser(*investigate); }
void Tmainissuefrm::resolveChange(TObject*) { PickerToggledByUser(*resolve); }
void Tmainissuefrm::verifyChange(TObject*) { PickerToggledByUser(*verify); }
void Tmainissuefrm::approvaldateChange(TObject*) { PickerToggledByUser(*approvaldate); }

// ---------------------------------------------------------------------------------------------
// History sentences of the popup menus

void Tmainissuefrm::Addinvestigationstatustothehistory1Click(TObject*)
{
    // The popup sentences ignore AutoHistory. A ticked picker gives its own date and the person;
    // an unticked one gives today's date and no person.
    if (investigate->Checked()) {
        AddHistoryLine("Investigation successfully carried out on " + DateToStr(investigate->Date()) + " by " +
                       cb_investigate->Text());
    } else {
        AddHistoryLine("Investigation failed on " + Today());
    }
    ScrollHistory();
}

void Tmainissuefrm::Addresolvestatostothehistory1Click(TObject*)
{
    if (resolve->Checked()) {
        AddHistoryLine("Resolution successfully carried out on " + DateToStr(resolve->Date()) + " by " + cb_assigned->Text());
    } else {
        AddHistoryLine("Resolution failed on " + Today());
    }
    ScrollHistory();
}

void Tmainissuefrm::Addverificationstatustothehistory1Click(TObject*)
{
    if (verify->Checked()) {
        AddHistoryLine("Verification successfully carried out on " + DateToStr(verify->Date()) + " by " + cb_verify->Text());
    } else {
        AddHistoryLine("Verification failed on " + Today());
    }
    ScrollHistory();
}

void Tmainissuefrm::Addapprovalstatustothehistory1Click(TObject*)
{
    // Even the failed sentence carries the approval status text.
    if (approvaldate->Checked()) {
        AddHistoryLine("Approval successfully carried out on " + DateToStr(approvaldate->Date()) +
                       " with the following result: " + approvalstatus->Text() + " by " + approvedby->Text());
    } else {
        AddHistoryLine("Approval failed on " + Today() + " with the following result: " + approvalstatus->Text());
    }
    ScrollHistory();
}

void Tmainissuefrm::Addcompletedstatustothehistory1Click(TObject*)
{
    if (ck_completed->Checked()) {
        // Completion takes its date from the finished picker and its person from the approver box.
        AddHistoryLine("Completion successfully carried out on " + DateToStr(dt_finished->Date()) +
                       " with the following result: " + cb_result->Text() + "/" + cb_status->Text() + " by " +
                       approvedby->Text());
    } else {
        AddHistoryLine("Completion failed on " + Today() + " with the following result: " + cb_result->Text() + "/" +
                       cb_status->Text());
    }
    ScrollHistory();
}

void Tmainissuefrm::Addstartstatustothehistory1Click(TObject*)
{
    // The start sentence uses the started picker and names the status and the assigned person.
    if (dt_started->Checked()) {
        AddHistoryLine("Started on " + DateToStr(dt_started->Date()) + " with the following status: " + cb_status->Text() +
                       " and assigned to " + cb_assigned->Text());
    } else {
        AddHistoryLine("It has not been started yet on " + Today());
    }
    ScrollHistory();
}
