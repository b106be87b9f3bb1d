#pragma once
// Window: the progress of a file operation, TSuFileProgressForm.
// Shown (not modal) by TSuFileOperation while it copies, moves, renames or deletes: its
// caption is the operation's progress title, a line names the file being worked on (left
// empty for the simple progress), a bar counts the files done, and a Cancel button (or closing
// the window) asks the operation to end once the file being worked on is done.

#include "platform/gui/Forms.h"

#include <string>

class TButton;
class TLabel;
class TProgressBar;

class TSuFileProgressForm : public TForm {
public:
    explicit TSuFileProgressForm(TComponent* owner);
    ~TSuFileProgressForm() override;
    const char* ClassName() const noexcept override { return "TSuFileProgressForm"; }
    static void RegisterClass();

    TLabel* ItemLabel = nullptr;
    TProgressBar* ProgressBar = nullptr;
    TButton* CancelButton = nullptr;

    // Starts a run of `total` files under the caption.
    void Start(const std::string& caption, int total);
    // The file being worked on (its name shortened in the middle when the line is too short
    // for it; an empty text leaves the line empty) after `done` files.
    void ShowItem(const std::string& text, int done);
    // True once the Cancel button was pressed in this run (the button is then disabled).
    bool CancelPressed() const noexcept { return cancelPressed_; }

private:
    void PressCancel();

    bool cancelPressed_ = false;
};
