/*
 * Implements message boxes, the one-line input query and the open, save, colour, font and folder
 * dialogs on top of Qt, with a scripted path for tests. Every entry point first asks
 * TDialogScript::Current(). When a script is active, it fills a TDialogRecord, passes it to Take
 * together with a default answer, and applies the answer to its own fields without showing
 * anything. Scripts nest through the file-level currentScript pointer, so they must end in the
 * reverse order of their creation. Without a script, the real Qt dialog runs modally.
 * FileDialogNameFilters turns a "Description|patterns" string into the labels the file dialog
 * lists.
 */
#include "platform/gui/Dialogs.h"

#include "platform/gui/GuiText.h"
#include "platform/rtl/CodePages.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// The innermost active script, or null when none is active, in which case every call shows a real
// window.
TDialogScript* currentScript = nullptr;

// These three tables are indexed by the numeric value of TMsgDlgBtn or TModalResult, so their
// order must follow the order of those enums.
constexpr const char* buttonNames[] = {"mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore", "mbAll", "mbNoToAll", "mbYesToAll", "mbHelp"};
// The '&' marks the letter Qt underlines as the button's keyboard shortcut.
constexpr const char* buttonCaptions[] = {"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"};
constexpr const char* resultNames[] = {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore", "mrYes", "mrNo", "mrAll", "mrNoToAll", "mrYesToAll"};

// Maps a button to the result a press of it yields; mbHelp has no result and gives mrNone.
TModalResult ButtonResult(TMsgDlgBtn button)
{
    switch (button) {
    case TMsgDlgBtn::mbYes: return TModalResult::mrYes;
    case TMsgDlgBtn::mbNo: return TModalResult::mrNo;
    case TMsgDlgBtn::mbOK: return TModalResult::mrOk;
    case TMsgDlgBtn::mbCancel: return TModalResult::mrCancel;
    case TMsgDlgBtn::mbAbort: return TModalResult::mrAbort;
    case TMsgDlgBtn::mbRetry: return TModalResult::mrRetry;
    case TMsgDlgBtn::mbIgnore: return TModalResult::mrIgnore;
    case TMsgDlgBtn::mbAll: return TModalResult::mrAll;
    case TMsgDlgBtn::mbNoToAll: return TModalResult::mrNoToAll;
    case TMsgDlgBtn::mbYesToAll: return TModalResult::mrYesToAll;
    case TMsgDlgBtn::mbHelp: break;
    }
    return TModalResult::mrNone;
}

// The default caption for MessageDlg; mtCustom falls back to the application title, or an empty
// caption when no Application exists.
std::string TypeCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirm";
    case TMsgDlgType::mtCustom: break;
    }
    return Application != nullptr ? Application->Title() : std::string();
}

QWidget* DialogParent()
{
    // May be null when no window of the application is active; the dialog is then a top-level
    // window.
    return QApplication::activeWindow();
}

// The patterns of a filter or of a bracket, without regard to letter case or separators.
std::vector<std::string> PatternSet(std::string patterns)
{
    // Pieces are split at ';', ',', blanks or tabs, lower-cased, sorted and de-duplicated, so
    // "*.CSV; *.txt,*.csv" and "*.txt *.csv" both give {"*.csv", "*.txt"}.
    std::vector<std::string> set;
    std::string pattern;
    // The appended blank flushes the last pattern inside the loop.
    patterns += ' ';
    for (const char c : patterns) {
        if (c == ';' || c == ',' || c == ' ' || c == '\t') {
            if (!pattern.empty()) {
                set.push_back(AnsiLowerCase(pattern));
            }
            pattern.clear();
        } else {
            pattern += c;
        }
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

// Strips only blanks and tabs; an all-blank text yields an empty string.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The string is split at every '|' and the pieces are taken in pairs, description then patterns,
// so "Text|*.txt|All|*" gives "Text (*.txt)" and "All (*)"; a last description without patterns is
// dropped.
std::vector<std::string> FileDialogNameFilters(const std::string& filter)
{
    std::vector<std::string> nameFilters;
    std::vector<std::string> pieces;
    size_t position = 0;
    // The "<=" keeps a trailing empty piece after a final '|'; an empty filter yields one empty
    // piece and therefore no filters.
    while (position <= filter.size()) {
        const size_t bar = filter.find('|', position);
        pieces.push_back(filter.substr(position, bar == std::string::npos ? std::string::npos : bar - position));
        if (bar == std::string::npos) {
            break;
        }
        position = bar + 1;
    }
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
        const std::string description = Trimmed(pieces[i]);
        const std::vector<std::string> patterns = PatternSet(pieces[i + 1]);
        // "CSV (*.csv)" with the pattern "*.CSV" shows its patterns already: the dialog reads
        // them from the last bracket and matches names without regard to letter case.
        const size_t open = description.rfind('(');
        // The text between the last '(' and the closing ')' is compared as a set: for "CSV
        // (*.csv)" open is 4 and size 11, so substr(5, 5) is "*.csv".
        if (!description.empty() && description.back() == ')' && open != std::string::npos &&
            PatternSet(description.substr(open + 1, description.size() - open - 2)) == patterns) {
            nameFilters.push_back(description);
            continue;
        }
        // The patterns as given, separated by blanks.
        std::string shown;
        // Semicolons, blanks and tabs collapse into single blanks and leading ones are skipped, so
        // ";*.a;;*.b" shows as "*.a *.b"; commas stay as typed.
        for (const char c : pieces[i + 1]) {
            const bool separator = c == ';' || c == ' ' || c == '\t';
            if (!separator) {
                shown += c;
            } else if (!shown.empty() && shown.back() != ' ') {
                shown += ' ';
            }
        }
        if (!shown.empty() && shown.back() == ' ') {
            shown.pop_back();
        }
        nameFilters.push_back(description + " (" + shown + ")");
    }
    return nameFilters;
}

std::string MsgDlgBtnName(TMsgDlgBtn button)
{
    // Relies on buttonNames following the order of TMsgDlgBtn.
    return buttonNames[static_cast<size_t>(button)];
}

std::string ModalResultName(TModalResult result)
{
    return resultNames[static_cast<size_t>(result)];
}

// Makes this script current and remembers the one it hides.
TDialogScript::TDialogScript() : previous_(currentScript)
{
    currentScript = this;
}

TDialogScript::~TDialogScript()
{
    // Restores the hidden script, which is correct only when scripts end in reverse order of
    // creation.
    currentScript = previous_;
}

TDialogScript* TDialogScript::Current()
{
    return currentScript;
}

TDialogAnswer TDialogScript::Take(const TDialogRecord& request, const TDialogAnswer& fallback)
{
    // Answers are consumed first in, first out; once the queue is empty, every request gets the
    // fallback.
    TDialogAnswer answer = fallback;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    // Every request is recorded, whether answered from the queue or by the fallback, with the
    // result it received.
    TDialogRecord record = request;
    record.Answer = answer.Result;
    records_.push_back(record);
    return answer;
}

TModalResult ShowMessageBox(const std::string& caption, const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                            TCustomForm* owner)
{
    // An empty list becomes a single OK button, so the front() calls below always have an element.
    const TMsgDlgButtons shown = buttons.empty() ? TMsgDlgButtons{TMsgDlgBtn::mbOK} : buttons;
    if (TDialogScript* script = TDialogScript::Current()) {
        TDialogRecord request;
        request.Kind = TDialogKind::dkMessage;
        request.Caption = caption;
        request.Text = text;
        request.Type = type;
        request.Buttons = shown;
        request.Owner = owner;
        // The default answer is the first button's result: {mbYes, mbNo} gives mrYes, and a
        // leading mbHelp gives mrNone.
        return script->Take(request, TDialogAnswer{ButtonResult(shown.front()), {}, clBlack, 0}).Result;
    }
    // Parented to the owner's top-level window so the box stays above it.
    QMessageBox box(owner != nullptr && owner->Widget() != nullptr ? owner->Widget()->window() : DialogParent());
    box.setWindowTitle(ToQString(caption));
    box.setText(ToQString(text));
    switch (type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: break;
    }
    std::vector<std::pair<QAbstractButton*, TModalResult>> results;
    for (TMsgDlgBtn button : shown) {
        // Cancel and No take the reject role; every other button takes the accept role.
        QPushButton* pushButton = box.addButton(QString::fromLatin1(buttonCaptions[static_cast<size_t>(button)]),
                                                button == TMsgDlgBtn::mbCancel || button == TMsgDlgBtn::mbNo
                                                    ? QMessageBox::RejectRole
                                                    : QMessageBox::AcceptRole);
        results.emplace_back(pushButton, ButtonResult(button));
    }
    // The first listed button is the default one.
    box.setDefaultButton(static_cast<QPushButton*>(results.front().first));
    box.exec();
    // Buttons are matched by pointer; when clickedButton matches none of them, the result is
    // mrCancel.
    for (const auto& [button, result] : results) {
        if (box.clickedButton() == button) {
            return result;
        }
    }
    return TModalResult::mrCancel;
}

TModalResult MessageDlg(const std::string& message, TMsgDlgType type, const TMsgDlgButtons& buttons, int)
{
    // The help context is ignored, and the caption comes from the type.
    return ShowMessageBox(TypeCaption(type), message, type, buttons);
}

void ShowMessage(const std::string& message)
{
    // The pressed button's result is discarded.
    ShowMessageBox(Application != nullptr ? Application->Title() : std::string(), message, TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK});
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    if (TDialogScript* script = TDialogScript::Current()) {
        TDialogRecord request;
        request.Kind = TDialogKind::dkInput;
        request.Caption = caption;
        request.Text = prompt;
        request.Buttons = {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
        // The scripted default is Cancel, which leaves value untouched; only mrOk accepts, so an
        // mrYes answer also counts as Cancel.
        const TDialogAnswer answer = script->Take(request, TDialogAnswer{TModalResult::mrCancel, {}, clBlack, 0});
        if (answer.Result != TModalResult::mrOk) {
            return false;
        }
        value = answer.Text;
        return true;
    }
    bool accepted = false;
    // The current value is shown as the initial text.
    const QString text = QInputDialog::getText(DialogParent(), ToQString(caption), ToQString(prompt), QLineEdit::Normal,
                                               ToQString(value), &accepted);
    if (!accepted) {
        return false;
    }
    value = FromQString(text);
    return true;
}

bool TOpenDialog::Execute()
{
    // The virtual Saving() is what separates TSaveDialog from TOpenDialog here.
    const TDialogKind kind = Saving() ? TDialogKind::dkSave : TDialogKind::dkOpen;
    if (TDialogScript* script = TDialogScript::Current()) {
        TDialogRecord request;
        request.Kind = kind;
        request.Caption = Title;
        // With InitialDir "/tmp" and FileName "a.txt" the record reads "/tmp/a.txt". An OK
        // answer's Text becomes FileName as is, with no DefaultExt or FilterIndex applied, and
        // Files holds just that one name.
        request.Text = InitialDir.empty() ? FileName : InitialDir + "/" + FileName;
        const TDialogAnswer answer = script->Take(request, TDialogAnswer{TModalResult::mrCancel, {}, clBlack, 0});
        if (answer.Result != TModalResult::mrOk) {
            return false;
        }
        FileName = answer.Text;
        Files.Clear();
        Files.Add(FileName);
        return true;
    }
    // The dialog starts in InitialDir, or at the file itself when FileName is set.
    QString start = ToQString(InitialDir);
    if (!FileName.empty()) {
        start = InitialDir.empty() ? ToQString(FileName) : start + QLatin1Char('/') + ToQString(FileName);
    }
    // The toolkit's own dialog everywhere: it shows the filters as given and matches file names
    // without regard to letter case ("*.csv" lists "LIST.CSV" too), which a desktop's native
    // dialog need not do.
    QFileDialog dialog(DialogParent(), ToQString(Title), start);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Clearing QDir::CaseSensitive is what lets "*.csv" match "LIST.CSV".
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    QStringList nameFilters;
    for (const std::string& nameFilter : FileDialogNameFilters(Filter)) {
        nameFilters << ToQString(nameFilter);
    }
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        // FilterIndex is 1-based: a value of 2 selects nameFilters[1]; an out-of-range value
        // leaves Qt's first filter selected.
        if (FilterIndex >= 1 && FilterIndex <= nameFilters.size()) {
            dialog.selectNameFilter(nameFilters[FilterIndex - 1]);
        }
    }
    if (Saving()) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The cast relies on Saving() returning true only for TSaveDialog objects.
        if (!dynamic_cast<TSaveDialog*>(this)->OverwritePrompt) {
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        }
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // On Cancel, FileName, Files and FilterIndex keep their previous values.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    Files.Clear();
    const QStringList chosen = dialog.selectedFiles();
    // Stores the filter the user ended on, again 1-based; it stays unchanged if the label is not
    // found.
    if (const qsizetype index = nameFilters.indexOf(dialog.selectedNameFilter()); index >= 0) {
        FilterIndex = static_cast<int>(index) + 1;
    }
    if (Saving()) {
        FileName = FromQString(chosen.front());
        // The default extension only for a name that has none.
        if (!DefaultExt.empty() && FileName.find('.', FileName.find_last_of('/') + 1) == std::string::npos) {
            FileName += "." + DefaultExt;
        }
        Files.Add(FileName);
        return true;
    }
    // All selected files are added in the dialog's order, and FileName becomes the first of them.
    for (const QString& name : chosen) {
        Files.Add(FromQString(name));
    }
    FileName = Files[0];
    return true;
}

bool TColorDialog::Execute()
{
    if (TDialogScript* script = TDialogScript::Current()) {
        TDialogRecord request;
        request.Kind = TDialogKind::dkColor;
        request.Text = ColorToString(Color);
        // The scripted default is Cancel and keeps Color; an OK answer replaces Color with the
        // answer's Color.
        const TDialogAnswer answer = script->Take(request, TDialogAnswer{TModalResult::mrCancel, {}, Color, 0});
        if (answer.Result != TModalResult::mrOk) {
            return false;
        }
        Color = answer.Color;
        return true;
    }
    const QColor chosen = QColorDialog::getColor(ToQColor(Color), DialogParent());
    // Qt returns an invalid colour when the user cancels.
    if (!chosen.isValid()) {
        return false;
    }
    Color = FromQColor(chosen);
    return true;
}

bool TFontDialog::Execute()
{
    if (TDialogScript* script = TDialogScript::Current()) {
        TDialogRecord request;
        request.Kind = TDialogKind::dkFont;
        request.Text = Font.Name();
        const TDialogAnswer answer = script->Take(request, TDialogAnswer{TModalResult::mrCancel, {}, clBlack, 0});
        if (answer.Result != TModalResult::mrOk) {
            return false;
        }
        Font.SetName(answer.Text);
        // The size changes only for a positive Number, but the colour is always set, so an answer
        // that gives no colour sets clBlack.
        if (answer.Number > 0) {
            Font.SetSize(answer.Number);
        }
        Font.SetColor(answer.Color);
        return true;
    }
    bool accepted = false;
    const QFont chosen = QFontDialog::getFont(&accepted, Font.ToQFont(), DialogParent());
    if (!accepted) {
        return false;
    }
    Font.FromQFont(chosen);
    return true;
}

bool TFolderDialog::Execute()
{
    if (TDialogScript* script = TDialogScript::Current()) {
        TDialogRecord request;
        request.Kind = TDialogKind::dkFolder;
        request.Caption = Title;
        request.Text = Directory;
        const TDialogAnswer answer = script->Take(request, TDialogAnswer{TModalResult::mrCancel, {}, clBlack, 0});
        if (answer.Result != TModalResult::mrOk) {
            return false;
        }
        Directory = answer.Text;
        return true;
    }
    const QString chosen = QFileDialog::getExistingDirectory(DialogParent(), ToQString(Title), ToQString(Directory));
    // Qt returns an empty string when the user cancels, which leaves Directory unchanged.
    if (chosen.isEmpty()) {
        return false;
    }
    Directory = FromQString(chosen);
    return true;
}
