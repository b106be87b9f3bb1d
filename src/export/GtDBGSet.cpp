/*
 * Carries the column setup of a TDBGrid through an editable list and back. GtGridSetupItems turns
 * the grid's columns, then the dataset fields that no column shows, into TGtGridSetupItem entries.
 * The window edits that list (GtMoveGridSetupItem reorders it, and GtApplyToAllGridSetupItems
 * copies one entry's look to the others), and GtApplyGridSetup writes it back to the grid. Widths
 * travel in characters and are converted from and to pixels by TGtCharMetrics. TGtSetDBGridDialog
 * ties these together in Execute, and TGtColorTable supplies the colours the colour combos list.
 */
#include "export/GtDBGSet.h"

#include "export/ExportRegistration.h"
#include "export/GtDBGSetForm.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/DBGrids.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Character metrics

int TGtCharMetrics::CharactersOf(int pixels) const
{
    if (pixels <= 0) {
        return 0;
    }
    // The divisor is kept at least 1, so a zero width not above the overhang cannot divide by
    // zero.
    const int perCharacter = std::max(ZeroWidth - Overhang, 1);
    // With a zero width of 7 and no overhang, 74 pixels give (74 - 0 - 4) / 7 = 10 characters, and
    // PixelsOf(10) gives 7 * 10 + 4 = 74 back; any width up to 10 pixels gives 0.
    return std::max((pixels - Overhang - 4) / perCharacter, 0);
}

int TGtCharMetrics::PixelsOf(int characters) const
{
    return (ZeroWidth - Overhang) * characters + Overhang + 4;
}

TGtCharMetrics TGtCharMetrics::Of(const TFont& font)
{
    TCanvas canvas;
    canvas.Font().Assign(font);
    // Measures the digit zero in the given font, at least 1 pixel; the overhang is always 0 here.
    return TGtCharMetrics{std::max(canvas.TextWidth("0"), 1), 0};
}

// ---------------------------------------------------------------------------------------------
// Items

namespace {

bool Allowed(const TStrings& allowedFields, const std::string& name)
{
    // An empty list allows every field.
    return allowedFields.Count() == 0 || allowedFields.IndexOf(name) >= 0;
}

bool Listed(const TGtGridSetupItems& items, const std::string& name)
{
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item->FieldName == name; });
}

}  // namespace

TGtGridSetupItems GtGridSetupItems(TDBGrid& grid, const TStrings& allowedFields, const TGtCharMetrics& metrics)
{
    TGtGridSetupItems items;
    TDBGridColumns& columns = grid.Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        TColumn& column = *columns.Items(i);
        if (!Allowed(allowedFields, column.FieldName())) {
            continue;
        }
        auto item = std::make_unique<TGtGridSetupItem>();
        // Position is the column's index in the grid, so columns skipped by the allowed list leave
        // gaps.
        item->Position = i;
        item->FieldName = column.FieldName();
        item->TitleAlignment = column.Title().Alignment();
        item->TitleCaption = column.Title().Caption();
        item->TitleColor = column.Title().Color();
        item->TitleFont.Assign(column.Title().Font());
        item->DataAlignment = column.Alignment();
        item->DataColor = column.Color();
        item->DataFont.Assign(column.Font());
        // The width the grid shows; a column that follows its field's width keeps following it
        // unless the user changes the number.
        item->Width = metrics.CharactersOf(column.Width());
        if (!column.WidthAssigned()) {
            item->FollowedWidth = item->Width;
        }
        item->Checked = column.Visible();
        items.push_back(std::move(item));
    }
    TDataSet* dataSet = grid.DataSource() != nullptr ? grid.DataSource()->DataSet() : nullptr;
    if (dataSet == nullptr) {
        return items;
    }
    // Fields with no column are appended after the columns, unchecked, with the grid's own title
    // and data fonts and colours; their width is the field's display width, already in characters.
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField& field = dataSet->Fields()[i];
        if (!Allowed(allowedFields, field.FieldName()) || Listed(items, field.FieldName())) {
            continue;
        }
        auto item = std::make_unique<TGtGridSetupItem>();
        item->Position = static_cast<int>(items.size());
        item->FieldName = field.FieldName();
        item->TitleAlignment = field.Alignment();
        item->TitleCaption = field.DisplayName();
        item->TitleColor = grid.FixedColor();
        item->TitleFont.Assign(grid.TitleFont());
        item->DataAlignment = field.Alignment();
        item->DataColor = grid.Color();
        item->DataFont.Assign(grid.Font());
        item->Width = field.DisplayWidth();
        item->Checked = false;
        items.push_back(std::move(item));
    }
    return items;
}

namespace {

void RebuildPersistentColumns(TDBGrid& grid, const TGtGridSetupItems& items, const TGtCharMetrics& metrics)
{
    TDBGridColumns& columns = grid.Columns();
    // The columns are rebuilt from scratch in list order, so unchecked entries simply get no
    // column.
    columns.Clear();
    for (const auto& item : items) {
        if (!item->Checked) {
            continue;
        }
        TColumn& column = *columns.Add();
        column.SetFieldName(item->FieldName);
        column.Title().SetAlignment(item->TitleAlignment);
        column.Title().SetCaption(item->TitleCaption);
        column.Title().SetColor(item->TitleColor);
        column.Title().Font().Assign(item->TitleFont);
        column.SetAlignment(item->DataAlignment);
        column.SetColor(item->DataColor);
        column.Font().Assign(item->DataFont);
        // A width of 0, or one still equal to FollowedWidth, sets no width, so the column keeps
        // following its field; any other number is turned back into pixels.
        if (item->Width > 0 && item->Width != item->FollowedWidth) {
            column.SetWidth(metrics.PixelsOf(item->Width));
        }
    }
}

// The grid shows the fields as they are: each entry's field is found by its name (never renamed)
// and moved to the entry's place, so the order of the list becomes the order of the fields.
void SetFieldProperties(TDBGrid& grid, const TGtGridSetupItems& items)
{
    TDataSet* dataSet = grid.DataSource() != nullptr ? grid.DataSource()->DataSet() : nullptr;
    if (dataSet == nullptr) {
        return;
    }
    // Position counts only entries whose field exists, so the named fields are numbered from 0
    // without gaps, in list order.
    int position = 0;
    for (const auto& item : items) {
        TField* field = dataSet->FindField(item->FieldName);
        if (field == nullptr) {
            continue;
        }
        field->SetIndex(position++);
        field->SetAlignment(item->DataAlignment);
        field->SetDisplayLabel(item->TitleCaption);
        if (item->Width > 0) {
            field->SetDisplayWidth(item->Width);
        }
        // Unchecked entries hide their field instead of dropping it.
        field->SetVisible(item->Checked);
    }
    // Regenerates the grid's default columns from the changed fields.
    grid.Columns().RebuildColumns();
}

}  // namespace

void GtApplyGridSetup(TDBGrid& grid, const TGtGridSetupItems& items, const TGtCharMetrics& metrics)
{
    // EndLayout is called on both the normal and the exception path, so it always pairs with
    // BeginLayout.
    grid.BeginLayout();
    try {
        // Customized columns are rebuilt; otherwise the grid takes its columns from the fields, so
        // the field properties themselves are changed.
        if (grid.Columns().State() == TDBGridColumnsState::csCustomized) {
            RebuildPersistentColumns(grid, items, metrics);
        } else {
            SetFieldProperties(grid, items);
        }
    } catch (...) {
        grid.EndLayout();
        throw;
    }
    grid.EndLayout();
}

void GtMoveGridSetupItem(TGtGridSetupItems& items, int from, int to)
{
    const int count = static_cast<int>(items.size());
    // Out-of-range indexes, or from equal to to, leave the list unchanged.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return;
    }
    // Removing first and then inserting puts the entry at index to of the result: A B C D with
    // from 0 and to 2 becomes B C A D.
    auto item = std::move(items[static_cast<size_t>(from)]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(item));
}

void GtApplyToAllGridSetupItems(TGtGridSetupItems& items, int source)
{
    if (source < 0 || source >= static_cast<int>(items.size())) {
        return;
    }
    const TGtGridSetupItem& from = *items[static_cast<size_t>(source)];
    for (size_t i = 0; i < items.size(); ++i) {
        TGtGridSetupItem& to = *items[i];
        // Only checked entries other than the source take the copy; field name, caption, position
        // and checked state are never copied.
        if (static_cast<int>(i) == source || !to.Checked) {
            continue;
        }
        to.TitleAlignment = from.TitleAlignment;
        to.TitleColor = from.TitleColor;
        to.TitleFont.Assign(from.TitleFont);
        to.DataAlignment = from.DataAlignment;
        to.DataColor = from.DataColor;
        to.DataFont.Assign(from.DataFont);
        to.Width = from.Width;
    }
}

// ---------------------------------------------------------------------------------------------
// Colour table

TGtColorTable::TGtColorTable()
{
    // Entries are filled in order: the sixteen standard colours, then each colour value from
    // clScrollBar up to clInfoBk, then three more.
    const TColor standard[] = {clBlack, clMaroon, clGreen, clOlive, clNavy,    clPurple, clTeal, clGray,
                               clSilver, clRed,   clLime,  clYellow, clBlue,  clFuchsia, clAqua, clWhite};
    size_t at = 0;
    for (TColor color : standard) {
        fixed_[at++] = color;
    }
    for (TColor color = clScrollBar; color <= clInfoBk; ++color) {
        fixed_[at++] = color;
    }
    fixed_[at++] = clSkyBlue;
    fixed_[at++] = clMoneyGreen;
    fixed_[at++] = clCream;
}

TColor TGtColorTable::Entry(TGtColorCombo combo, int index) const
{
    // The custom slot returns the combo's own custom colour; any index below 0 or above
    // CustomEntry gives clBlack.
    if (index == CustomEntry) {
        return Custom(combo);
    }
    if (index < 0 || index > CustomEntry) {
        return clBlack;
    }
    return fixed_[static_cast<size_t>(index)];
}

int TGtColorTable::IndexOf(TGtColorCombo combo, TColor color) const
{
    // The first matching entry wins; a colour that is not found gives 0, the clBlack entry.
    for (int i = 0; i < EntryCount; ++i) {
        if (Entry(combo, i) == color) {
            return i;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The dialog component

TGtSetDBGridDialog::TGtSetDBGridDialog(TComponent* owner) : TComponent(owner)
{
    RegisterExportKitClasses();
}

void TGtSetDBGridDialog::SetDBGrid(TDBGrid* grid)
{
    // Moves the free notification from the previous grid to the new one, so Notification learns
    // when the grid is destroyed.
    if (dbGrid_ != nullptr) {
        dbGrid_->RemoveFreeNotification(this);
    }
    dbGrid_ = grid;
    if (dbGrid_ != nullptr) {
        dbGrid_->FreeNotification(this);
    }
}

void TGtSetDBGridDialog::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Clears the grid pointer on its destruction, so Execute then returns false instead of using a
    // freed grid.
    if (operation == TOperation::opRemove && component == dbGrid_) {
        dbGrid_ = nullptr;
    }
}

bool TGtSetDBGridDialog::Execute()
{
    if (OnBeforeExecute) {
        OnBeforeExecute(this);
    }
    // OnBeforeExecute has already fired; without a grid, data source or dataset the call returns
    // false and OnAfterExecute does not fire.
    if (dbGrid_ == nullptr || dbGrid_->DataSource() == nullptr || dbGrid_->DataSource()->DataSet() == nullptr) {
        return false;
    }
    bool accepted = false;
    {
        auto window = std::make_unique<TfrmGridSetup>(nullptr);
        window->SetCaption(Caption);
        // Widths are converted with the window's font, not the grid's, both when loading and when
        // applying.
        const TGtCharMetrics metrics = TGtCharMetrics::Of(window->Font());
        window->LoadItems(GtGridSetupItems(*dbGrid_, AllowedFields, metrics));
        if (OnShow) {
            OnShow(this);
        }
        accepted = window->ShowModal() == TModalResult::mrOk;
        if (accepted) {
            // Only OK applies the edited Items; cancelling leaves the grid untouched.
            GtApplyGridSetup(*dbGrid_, window->Items, metrics);
        }
    }
    if (OnAfterExecute) {
        OnAfterExecute(this);
    }
    return accepted;
}
