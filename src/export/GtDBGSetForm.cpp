// The grid column setup window: the entry list with its drag reordering and popup, the
// editors of the selected entry, the colour combos and the font and colour dialogs.

#include "export/GtDBGSetForm.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/rtl/SysUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <utility>

// Reorders the entries by dragging: a press on an entry, a move of the mouse beyond the drag
// distance with the button held, and the release over another entry drop the pressed entry
// there. While the button is held the list does not follow the mouse with its selection.
class TGtSetupListDrag : public QObject {
public:
    // The filter sits on the list's viewport, where QListWidget gets its mouse events. Positions
    // are therefore in viewport coordinates, the same ones itemAt takes at the drop.
    explicit TGtSetupListDrag(TfrmGridSetup& window) : window_(window)
    {
        window_.clbFields->ListWidget()->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A left press is passed on to the list (false is returned), so the list selects the
            // pressed entry; the drop later reads that entry back through Selected() as the one to
            // move.
            if (mouse->button() == Qt::LeftButton) {
                start_ = mouse->position().toPoint();
                pressed_ = true;
                dragging_ = false;
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) {
                return false;
            }
            // Once the button is held past the drag distance, the window's drag-over handler
            // decides whether a drag starts. It accepts when the source is the entry list, which
            // it always is here.
            if (!dragging_ && (mouse->position().toPoint() - start_).manhattanLength() >= QApplication::startDragDistance()) {
                bool accept = false;
                window_.clbFieldsDragOver(window_.clbFields, window_.clbFields, start_.x(), start_.y(), accept);
                dragging_ = accept;
            }
            // Every move is eaten while the button is held, both before and after the drag starts,
            // which keeps the list's selection on the pressed entry.
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A release counts as a drop only for the left button after an accepted drag. The
            // press state is cleared in every case, so the next press starts fresh.
            const bool dropped = pressed_ && dragging_ && mouse->button() == Qt::LeftButton;
            pressed_ = false;
            dragging_ = false;
            if (!dropped) {
                return false;
            }
            const QPoint at = mouse->position().toPoint();
            RunUserHandler([&] { window_.clbFieldsDragDrop(window_.clbFields, window_.clbFields, at.x(), at.y()); });
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    TfrmGridSetup& window_;
    QPoint start_;
    bool pressed_ = false;
    bool dragging_ = false;
};

// The components come from the stored form layout. Each lookup throws when a name is missing or
// has another type. Each colour combo gets one empty item per table entry and shows its colours as
// icons. The drag filter is made last, once clbFields is known.
TfrmGridSetup::TfrmGridSetup(TComponent* owner) : TForm(owner)
{
    RegisterClass();
    LoadForm();
    clbFields = Control<TCheckListBox>("clbFields");
    pmColumns = Control<TPopupMenu>("pmColumns");
    miSelectAll = Control<TMenuItem>("miSelectAll");
    miUnselectAll = Control<TMenuItem>("miUnselectAll");
    miInvertSelection = Control<TMenuItem>("miInvertSelection");
    gbTitle = Control<TGroupBox>("gbTitle");
    lblTitleCaption = Control<TLabel>("lblTitleCaption");
    edTitleCaption = Control<TEdit>("edTitleCaption");
    lblTitleAlignment = Control<TLabel>("lblTitleAlignment");
    cbTitleAlignment = Control<TComboBox>("cbTitleAlignment");
    lblTitleColor = Control<TLabel>("lblTitleColor");
    GtColorsCBTitle = Control<TComboBox>("GtColorsCBTitle");
    lblTitleFont = Control<TLabel>("lblTitleFont");
    edTitleFont = Control<TEdit>("edTitleFont");
    btnTitleFont = Control<TButton>("btnTitleFont");
    gbData = Control<TGroupBox>("gbData");
    lblDataAlignment = Control<TLabel>("lblDataAlignment");
    cbDataAlignment = Control<TComboBox>("cbDataAlignment");
    lblDataColor = Control<TLabel>("lblDataColor");
    GtColorsCBData = Control<TComboBox>("GtColorsCBData");
    lblDataFont = Control<TLabel>("lblDataFont");
    edDataFont = Control<TEdit>("edDataFont");
    btnDataFont = Control<TButton>("btnDataFont");
    lblWidth = Control<TLabel>("lblWidth");
    edWidth = Control<TEdit>("edWidth");
    lblCharacters = Control<TLabel>("lblCharacters");
    btnApplyAll = Control<TButton>("btnApplyAll");
    btnOk = Control<TButton>("btnOk");
    btnCancel = Control<TButton>("btnCancel");
    FontDlg = Control<TFontDialog>("FontDlg");
    ColorDlg = Control<TColorDialog>("ColorDlg");

    for (TComboBox* combo : {GtColorsCBTitle, GtColorsCBData}) {
        for (int i = 0; i < TGtColorTable::EntryCount; ++i) {
            combo->Items().Add("");
        }
        PaintSwatches(*combo);
    }
    drag_ = std::make_unique<TGtSetupListDrag>(*this);
}

TfrmGridSetup::~TfrmGridSetup()
{
    // The drag filter holds a reference to this window, so it is released before DoDestroy tears
    // down the window's components.
    drag_.reset();
    DoDestroy();
}

void TfrmGridSetup::RegisterClass()
{
    using F = TfrmGridSetup;
    // Handlers are bound by name. The drag handlers and the swatch drawing are not listed, because
    // TGtSetupListDrag and PaintSwatches call them directly. Several handlers serve more than one
    // control and tell them apart by sender or tag.
    TClassRegistration<F, TForm>("TfrmGridSetup")
        .Component()
        .Handler("clbFieldsClick", &F::clbFieldsClick)
        .Handler("PropertyExit", &F::PropertyExit)
        .Handler("edTitleFontButtonClick", &F::edTitleFontButtonClick)
        .Handler("miSelectAllClick", &F::miSelectAllClick)
        .Handler("GtColorsCBTitleClick", &F::GtColorsCBTitleClick)
        .Handler("GtColorsCBTitleChange", &F::GtColorsCBTitleChange)
        .Handler("btnApplyAllClick", &F::btnApplyAllClick)
        .Handler("btnOkClick", &F::btnOkClick);
}

template <class T>
T* TfrmGridSetup::Control(const char* name) const
{
    auto* component = dynamic_cast<T*>(FindComponent(name));
    if (component == nullptr) {
        throw EComponentError(std::string("TfrmGridSetup: component ") + name + " not found");
    }
    return component;
}

// ---------------------------------------------------------------------------------------------
// The list

void TfrmGridSetup::LoadItems(TGtGridSetupItems items)
{
    // The window takes ownership of the entries and selects the first one. With no entries the
    // index is -1, and ShowEntry then leaves the editors as they are.
    Items = std::move(items);
    ShowItemsInList();
    clbFields->SetItemIndex(Items.empty() ? -1 : 0);
    ShowEntry(Selected());
}

void TfrmGridSetup::ShowItemsInList()
{
    TStrings& lines = clbFields->Items();
    lines.BeginUpdate();
    lines.Clear();
    for (const auto& item : Items) {
        lines.Add(item->ListText());
    }
    lines.EndUpdate();
    for (size_t i = 0; i < Items.size(); ++i) {
        clbFields->SetChecked(static_cast<int>(i), Items[i]->Checked);
    }
}

void TfrmGridSetup::ReadChecks()
{
    // The check marks live only in the list until they are read back. This must run before entries
    // are reordered, copied to each other or handed back on OK, because ShowItemsInList rewrites
    // the marks from the entries. Both counts bound the loop.
    for (size_t i = 0; i < Items.size() && static_cast<int>(i) < clbFields->Count(); ++i) {
        Items[i]->Checked = clbFields->Checked(static_cast<int>(i));
    }
}

int TfrmGridSetup::Selected() const
{
    const int index = clbFields->ItemIndex();
    // An index beyond the entries gives -1, as does the list's own -1.
    return index >= 0 && index < static_cast<int>(Items.size()) ? index : -1;
}

TGtGridSetupItem* TfrmGridSetup::SelectedItem() const
{
    const int index = Selected();
    return index >= 0 ? Items[static_cast<size_t>(index)].get() : nullptr;
}

void TfrmGridSetup::clbFieldsClick(TObject*)
{
    ShowEntry(Selected());
}

void TfrmGridSetup::clbFieldsDragOver(TObject*, TObject* source, int, int, bool& accept)
{
    accept = source == clbFields;
}

void TfrmGridSetup::clbFieldsDragDrop(TObject*, TObject* source, int x, int y)
{
    if (source != clbFields) {
        return;
    }
    // from is the entry the press selected, and to is the row under the drop point (-1 below the
    // last line). Dropping an entry on itself does nothing. Example: dragging entry 0 onto entry 2
    // moves it to position 2, the other two shift up, and position 2 is then selected and shown.
    const int from = Selected();
    QListWidgetItem* under = clbFields->ListWidget()->itemAt(QPoint(x, y));
    const int to = under != nullptr ? clbFields->ListWidget()->row(under) : -1;
    if (from < 0 || to < 0 || from == to) {
        return;
    }
    ReadChecks();
    GtMoveGridSetupItem(Items, from, to);
    ShowItemsInList();
    clbFields->SetItemIndex(to);
    ShowEntry(to);
}

void TfrmGridSetup::miSelectAllClick(TObject* sender)
{
    const auto* item = dynamic_cast<TComponent*>(sender);
    // The sender's tag picks the action: 0 checks every line, 1 unchecks every line, 2 inverts
    // each mark. A sender that is not a component counts as 0, and any other tag changes nothing.
    const int tag = item != nullptr ? item->Tag() : 0;
    for (int i = 0; i < clbFields->Count(); ++i) {
        switch (tag) {
        case 0: clbFields->SetChecked(i, true); break;
        case 1: clbFields->SetChecked(i, false); break;
        case 2: clbFields->SetChecked(i, !clbFields->Checked(i)); break;
        default: break;
        }
    }
    ReadChecks();
}

void TfrmGridSetup::btnApplyAllClick(TObject*)
{
    if (TWinControl* active = ActiveControl()) {
        // The focused editor's value is stored first, so the copy uses what was typed last; a
        // control whose tag is outside 1 to 10 stores nothing. The checks are read next because
        // only checked entries receive the copy.
        StoreEditor(active->Tag());
    }
    ReadChecks();
    GtApplyToAllGridSetupItems(Items, Selected());
}

void TfrmGridSetup::btnOkClick(TObject*)
{
    // Enter on the default button leaves the focused editor without its OnExit: its value is
    // stored here, so that what the user typed last is not lost.
    if (TWinControl* active = ActiveControl()) {
        StoreEditor(active->Tag());
    }
    ReadChecks();
}

// ---------------------------------------------------------------------------------------------
// The editors

void TfrmGridSetup::ShowFont(TEdit& edit, const TFont& font)
{
    edit.Font().Assign(font);
    // The edit draws its text in the font itself and shows the font's name, a comma and its size,
    // for example "Name, 10".
    edit.SetText(font.ShownName() + ", " + std::to_string(font.Size()));
}

void TfrmGridSetup::ColourFontEdits()
{
    // Each font edit takes its combo's colour as background, so the sample font is seen on that
    // colour. A combo with no selection (-1) gives clBlack.
    edTitleFont->SetColor(Colors.Entry(TGtColorCombo::ccTitle, GtColorsCBTitle->ItemIndex()));
    edDataFont->SetColor(Colors.Entry(TGtColorCombo::ccData, GtColorsCBData->ItemIndex()));
}

void TfrmGridSetup::ShowEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(Items.size())) {
        return;
    }
    const TGtGridSetupItem& item = *Items[static_cast<size_t>(index)];
    edTitleCaption->SetText(item.TitleCaption);
    cbTitleAlignment->SetItemIndex(static_cast<int>(item.TitleAlignment));
    cbDataAlignment->SetItemIndex(static_cast<int>(item.DataAlignment));
    // The custom slots take the entry's colours before the combos look for them, so that a
    // colour outside the table shows (and stays) as the custom colour rather than as black.
    Colors.SetCustom(TGtColorCombo::ccTitle, item.TitleColor);
    Colors.SetCustom(TGtColorCombo::ccData, item.DataColor);
    PaintSwatches(*GtColorsCBTitle);
    PaintSwatches(*GtColorsCBData);
    // IndexOf returns the first match and checks the custom slot last, so a colour that is in the
    // table selects its fixed entry.
    GtColorsCBTitle->SetItemIndex(Colors.IndexOf(TGtColorCombo::ccTitle, item.TitleColor));
    GtColorsCBData->SetItemIndex(Colors.IndexOf(TGtColorCombo::ccData, item.DataColor));
    ShowFont(*edTitleFont, item.TitleFont);
    ShowFont(*edDataFont, item.DataFont);
    edWidth->SetText(std::to_string(item.Width));
    ColourFontEdits();
}

void TfrmGridSetup::StoreEditor(int tag)
{
    TGtGridSetupItem* item = SelectedItem();
    if (item == nullptr) {
        return;
    }
    // The tag names the editor that was left: 1 caption, 2 and 5 alignments, 3 and 6 colours, 4
    // and 7 fonts, 8 and 9 width, and 10 sets the width to 10. Any other tag stores nothing.
    switch (tag) {
    case 1: {
        // The list line shows the caption, so the line is rewritten. Its check mark is read before
        // the rewrite and set again after it, so the entry keeps the mark.
        item->TitleCaption = edTitleCaption->Text();
        const int index = Selected();
        const bool checked = clbFields->Checked(index);
        clbFields->Items().SetStrings(index, item->ListText());
        clbFields->SetChecked(index, checked);
        break;
    }
    // A combo with no selection (-1) stores the alignment at index 0.
    case 2: item->TitleAlignment = static_cast<TAlignment>(std::max(cbTitleAlignment->ItemIndex(), 0)); break;
    case 3: item->TitleColor = Colors.Entry(TGtColorCombo::ccTitle, GtColorsCBTitle->ItemIndex()); break;
    case 4: item->TitleFont.Assign(edTitleFont->Font()); break;
    case 5: item->DataAlignment = static_cast<TAlignment>(std::max(cbDataAlignment->ItemIndex(), 0)); break;
    case 6: item->DataColor = Colors.Entry(TGtColorCombo::ccData, GtColorsCBData->ItemIndex()); break;
    case 7: item->DataFont.Assign(edDataFont->Font()); break;
    case 8:
    // Text that is not a number stores 0 (not set), and a negative number is raised to 0. "abc"
    // and "-3" both give 0, while "12" gives 12 characters.
    case 9: item->Width = std::max(StrToIntDef(edWidth->Text(), 0), 0); break;
    case 10: item->Width = 10; break;
    default: break;
    }
}

void TfrmGridSetup::PropertyExit(TObject* sender)
{
    if (const auto* editor = dynamic_cast<TComponent*>(sender)) {
        StoreEditor(editor->Tag());
    }
}

void TfrmGridSetup::edTitleFontButtonClick(TObject* sender)
{
    // One handler serves both font buttons; any sender other than btnTitleFont edits the data
    // font. The dialog starts from the edit's font. Cancel changes nothing; OK shows the new font
    // in the edit and stores it through the edit's tag.
    const bool title = sender == btnTitleFont;
    TEdit& edit = title ? *edTitleFont : *edDataFont;
    FontDlg->Font.Assign(edit.Font());
    if (!FontDlg->Execute()) {
        return;
    }
    ShowFont(edit, FontDlg->Font);
    StoreEditor(edit.Tag());
}

// ---------------------------------------------------------------------------------------------
// The colour combos

TGtColorCombo TfrmGridSetup::ComboKind(const TComboBox& combo) const
{
    return &combo == GtColorsCBData ? TGtColorCombo::ccData : TGtColorCombo::ccTitle;
}

void TfrmGridSetup::GtColorsCBTitleDrawItem(TWinControl* control, int index, const TRect& rect, TCanvas& canvas)
{
    const auto* combo = dynamic_cast<TComboBox*>(control);
    if (combo == nullptr) {
        return;
    }
    // The swatch has a 2-pixel margin, a one-pixel frame and the colour inside. For a cell
    // 0,0,100,16 the frame is 2,2,98,14 and the fill is 3,3,97,13.
    const TRect frame{rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2};
    canvas.Brush().SetColor(clWindowFrame);
    canvas.FrameRect(frame);
    canvas.Brush().SetColor(Colors.Entry(ComboKind(*combo), index));
    canvas.FillRect(TRect{frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1});
}

void TfrmGridSetup::PaintSwatches(TComboBox& combo)
{
    QComboBox* widget = combo.ComboWidget();
    // The swatch size leaves room for the arrow and border: a combo of 120 by 22 pixels gets 92 by
    // 16 swatches. The size never falls below 16 by 8.
    const QSize size(std::max(combo.Width() - 28, 16), std::max(combo.Height() - 6, 8));
    widget->setIconSize(size);
    // The icons are fixed pictures, so they are repainted whenever a custom slot changes, as in
    // ShowEntry and after the colour dialog.
    for (int i = 0; i < widget->count(); ++i) {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        TCanvas canvas;
        canvas.SetPainter(&painter);
        GtColorsCBTitleDrawItem(&combo, i, TRect{0, 0, size.width(), size.height()}, canvas);
        // The canvas drops the painter, and the painter ends, before the pixmap becomes an icon.
        canvas.SetPainter(nullptr);
        painter.end();
        widget->setItemIcon(i, QIcon(picture));
    }
}

void TfrmGridSetup::GtColorsCBTitleChange(TObject*)
{
    // Only the font edits follow the combos here; the entry's colour itself is stored through
    // StoreEditor.
    ColourFontEdits();
}

void TfrmGridSetup::GtColorsCBTitleClick(TObject* sender)
{
    auto* combo = dynamic_cast<TComboBox*>(sender);
    // Only the custom slot, the last item, opens the colour dialog, starting from that combo's
    // custom colour. On cancel the slot keeps its colour. On OK the slot takes the new colour and
    // only this combo's swatches are redrawn.
    if (combo == nullptr || combo->ItemIndex() != TGtColorTable::CustomEntry) {
        return;
    }
    const TGtColorCombo kind = ComboKind(*combo);
    ColorDlg->Color = Colors.Custom(kind);
    if (!ColorDlg->Execute()) {
        return;
    }
    Colors.SetCustom(kind, ColorDlg->Color);
    PaintSwatches(*combo);
    ColourFontEdits();
}
