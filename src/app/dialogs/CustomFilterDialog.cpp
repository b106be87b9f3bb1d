/*
 * The custom-filter dialog keeps the expression being edited as its combo box text, and the saved
 * expressions from filters.dat as its items, reloaded on each show. OK checks that the expression
 * begins with the active project's PRODUCT= prefix, removes the main window's filter and applies
 * the new one to the ticket table. Save and delete change the items and rewrite the whole file.
 * The ticket table and the message texts are reached through the global mainfrm; while the table
 * is closed, OK, obtain and delete leave it alone.
 */
#include "app/dialogs/CustomFilterDialog.h"

#include "app/editors/EditorSupport.h"
#include "widgets/KitCustomButton.h"
#include "app/common/FilterText.h"
#include "app/main_window/MainWindow.h"
#include "dbf/XbDBFDataSet.h"
#include "i18n/LangKit.h"
#include "platform/classes/FormReader.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Files.h"

Tfilterfrm* filterfrm = nullptr;

namespace {

// Messages.
constexpr int kIncorrectProductName = 40;
constexpr int kSuccessfullySaved = 41;
constexpr int kAlreadySaved = 42;
constexpr int kDeleteFilterString = 43;

std::string Message(int number)
{
    // Without a main window every message is empty, so the boxes show only the text added around
    // it.
    return mainfrm != nullptr ? mainfrm->Message(number) : std::string();
}

TDataSet* TicketTable()
{
    // Null when there is no main window or the ticket table is closed; callers then skip
    // everything that touches the table.
    if (mainfrm == nullptr || mainfrm->maindb == nullptr || !mainfrm->maindb->Active()) {
        return nullptr;
    }
    return mainfrm->maindb;
}

void ErrorBox(const std::string& text)
{
    MessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

}  // namespace

Tfilterfrm::Tfilterfrm(TComponent* owner) : TForm(owner)
{
    RegisterClass();
    LoadForm();
    filterstring = FindFormControl<TComboBox>(*this, "Tfilterfrm", "filterstring");
}

Tfilterfrm::~Tfilterfrm()
{
    // The global is cleared only while it still points at this window, so another window stored
    // there keeps its pointer.
    DoDestroy();
    if (filterfrm == this) {
        filterfrm = nullptr;
    }
}

void Tfilterfrm::RegisterClass()
{
    RegisterLangKitClasses();
    RegisterKitButtonClasses();
    using F = Tfilterfrm;
    TClassRegistration<F, TForm>("Tfilterfrm")
        .Component()
        .Handler("FormShow", &F::FormShow)
        .Handler("btn_okClick", &F::btn_okClick)
        .Handler("btn_cancelClick", &F::btn_cancelClick)
        .Handler("savebtnClick", &F::savebtnClick)
        .Handler("obtainbtnClick", &F::obtainbtnClick)
        .Handler("deletebtnClick", &F::deletebtnClick);
}

std::string Tfilterfrm::FiltersFileName()
{
    return MapStoredPath(ApplicationFolder(), "filters.dat");
}

void Tfilterfrm::FormShow(TObject*)
{
    // The old items go but the typed text stays, so a second show does not list each saved line
    // twice.
    ClearItemsKeepText(*filterstring);
    const std::string file = FiltersFileName();
    if (FileExists(file)) {
        const std::string text = filterstring->Text();
        // The text is taken before the load and set again after it, so the loaded lines leave the
        // expression as it was.
        filterstring->Items().LoadFromFile(file);
        filterstring->SetText(text);
    }
}

void Tfilterfrm::btn_okClick(TObject*)
{
    TDataSet* tickets = TicketTable();
    if (tickets == nullptr) {
        return;
    }
    try {
        // The filter must stay inside the active project; a quote in the project's name is
        // doubled here as in every filter the program writes.
        const std::string quoted = QuotedFilterValue(mainfrm->activeproduct->Text());
        // The closing quote is dropped: for project Zentivor the prefix is PRODUCT='Zentivor,
        // which "PRODUCT='Zentivor' AND STATUS='New'" begins with; an empty project name gives
        // PRODUCT='.
        const std::string prefix = "PRODUCT=" + quoted.substr(0, quoted.size() - 1);
        const std::string text = filterstring->Text();
        if (text.compare(0, prefix.size(), prefix) != 0) {
            ErrorBox(Message(kIncorrectProductName));
            return;
        }
        // The old filter is removed and the operation box set to its first item before the new
        // filter is applied; if anything throws, the catch removes the filter again after the
        // error box.
        mainfrm->RemoveFilter1Click(this);
        mainfrm->operation->SetItemIndex(0);
        Tmainfrm::ApplyFilter(*tickets, text);
        SetModalResult(TModalResult::mrOk);
    } catch (const Exception& error) {
        ErrorBox(error.Message());
        mainfrm->RemoveFilter1Click(this);
    }
}

void Tfilterfrm::btn_cancelClick(TObject*)
{
    SetModalResult(TModalResult::mrCancel);
}

bool Tfilterfrm::WriteFilters()
{
    std::string text;
    for (int i = 0; i < filterstring->Items().Count(); ++i) {
        // One expression per line, each ending in CRLF, the form LoadFromFile reads back in
        // FormShow.
        text += filterstring->Items()[i] + "\r\n";
    }
    if (!WriteFileAtomically(FiltersFileName(), text)) {
        ErrorBox("The saved filters could not be written to " + FiltersFileName() + ".");
        return false;
    }
    return true;
}

void Tfilterfrm::savebtnClick(TObject*)
{
    Application->Guarded([this] {
        const std::string text = filterstring->Text();
        // A text already in the list only gets a warning; nothing is added or written.
        if (ContainsText(filterstring->Items(), text)) {
            MessageDlg(text + Message(kAlreadySaved), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
            return;
        }
        // The item is added before the write; if the write fails it stays in the list but not in
        // the file, until the next show reloads the file.
        filterstring->Items().Add(text);
        filterstring->SetText(text);
        if (!WriteFilters()) {
            return;
        }
        MessageDlg(text + Message(kSuccessfullySaved), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    });
}

void Tfilterfrm::obtainbtnClick(TObject*)
{
    if (TDataSet* tickets = TicketTable()) {
        // Copies the ticket table's current filter into the box, where it can be edited, applied
        // or saved.
        filterstring->SetText(tickets->Filter());
    }
}

void Tfilterfrm::deletebtnClick(TObject*)
{
    const int index = filterstring->ItemIndex();
    if (index < 0) {
        return;
    }
    const std::string item = filterstring->Items()[index];
    if (MessageDlg(Message(kDeleteFilterString) + item + " ?", TMsgDlgType::mtConfirmation,
                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != TModalResult::mrYes) {
        return;
    }
    filterstring->Items().Delete(index);
    // WriteFilters reports its own failure. The box then shows the table's current filter, since
    // the deleted item may have been the text shown.
    WriteFilters();
    if (TDataSet* tickets = TicketTable()) {
        filterstring->SetText(tickets->Filter());
    }
}
