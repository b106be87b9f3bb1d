/*
 * Implements the standard controls (label, edit, memo, button, check box, radio button, combo box,
 * list box and group box). Each control wraps one Qt widget that its constructor creates and that
 * it reaches through Widget(). Widget updates made from code run under a TCodeChange on
 * codeChange_, and the edit, memo, combo box and list box signal handlers return early while that
 * counter is above zero. This way only user actions reach OnChange, Click and the other handlers
 * through RunUserHandler. Item lists call back through Sync; the controls then append one row or
 * rebuild all of them, and record the result with MarkShown. Indexes set while a description is
 * read wait in pendingIndex_ until Loaded applies them.
 */
#include "platform/gui/StdCtrls.h"

#include "platform/gui/ControlBridge.h"
#include "platform/gui/GuiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <QCheckBox>
#include <QAbstractListModel>
#include <QComboBox>
#include "platform/gui/GroupFrame.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>

#include <algorithm>
#include <map>

namespace {

// ecNormal and any value not listed return the text unchanged.
std::string ApplyCharCase(const std::string& text, TEditCharCase charCase)
{
    switch (charCase) {
    case TEditCharCase::ecUpperCase: return AnsiUpperCase(text);
    case TEditCharCase::ecLowerCase: return AnsiLowerCase(text);
    case TEditCharCase::ecNormal: break;
    }
    return text;
}

// Lines joined by CR LF, without a line end after the last line.
std::string JoinLines(const TStrings& lines)
{
    std::string text;
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        text += lines[i];
    }
    return text;
}

QString LinesToQt(const TStrings& lines)
{
    // Joins with a single '\n' where JoinLines uses CR LF, because LinesChanged compares this form
    // with the widget's plain text.
    QString text;
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0) {
            text += QLatin1Char('\n');
        }
        text += ToQString(lines[i]);
    }
    return text;
}

}  // namespace

bool TControlItems::OnlyAppendedOne() const
{
    // Without kept texts the test rests only on counters: for example, if the list was shown at
    // change 4 with 3 items, it holds only at change 5 with 4 items when that last change was an
    // append.
    if (!KeepShownTexts) {
        // One change since the list was shown, and that one added the last item.
        return ChangeCount() == shownChange_ + 1 && LastChangeAppended() && Count() == shownCount_ + 1;
    }
    // With kept texts, every earlier item must still equal the text that was shown, so an edit in
    // place or a reorder forces a full rebuild.
    if (static_cast<size_t>(Count()) != Shown.size() + 1) {
        return false;
    }
    for (size_t i = 0; i < Shown.size(); ++i) {
        if (Shown[i] != Strings(static_cast<int>(i))) {
            return false;
        }
    }
    return true;
}

void TControlItems::MarkShown()
{
    // Called after each sync, so the next OnlyAppendedOne compares against what the widget now
    // holds.
    shownChange_ = ChangeCount();
    shownCount_ = Count();
    Shown.clear();
    // Texts are copied only when KeepShownTexts is set; the combo box turns it off and relies on
    // the counters alone.
    if (KeepShownTexts) {
        for (int i = 0; i < Count(); ++i) {
            Shown.push_back(Strings(i));
        }
    }
}

// A combo box's items as its Qt model: the texts stay in the control's list and become Qt
// strings only when the widget asks for one, so that a list of many items costs no copy to show.
// The model tells the widget of the rows it knows of (all of them after a reset, one more after
// an append); pictures set on items (Qt's decoration role) are kept until the next reset.
class TComboItemsModel : public QAbstractListModel {
public:
    TComboItemsModel(const TStrings* items, QObject* parent) : QAbstractListModel(parent), items_(items) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The view sees rows_, not the list's count; rows_ lags the list until Reset or Appended,
        // which keeps the row count in step with the begin/end notifications.
        return parent.isValid() ? 0 : rows_;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // A row past rows_ or past the list's own count gives an empty value, and after Detach
        // items_ is null, so every row does.
        if (!index.isValid() || items_ == nullptr || index.row() >= rows_ || index.row() >= items_->Count()) {
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            // The text is converted on each request; nothing is cached.
            return ToQString((*items_)[index.row()]);
        }
        if (role == Qt::DecorationRole) {
            const auto found = decorations_.find(index.row());
            return found != decorations_.end() ? found->second : QVariant();
        }
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Only pictures can be set; texts come from the list and cannot be edited through the
        // model.
        if (!index.isValid() || index.row() >= rows_ || role != Qt::DecorationRole) {
            return false;
        }
        // Pictures are keyed by row number, so they stay with the row and not with the item text;
        // Reset drops all of them.
        decorations_[index.row()] = value;
        emit dataChanged(index, index, {role});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // The whole list anew.
    void Reset()
    {
        beginResetModel();
        rows_ = items_ != nullptr ? items_->Count() : 0;
        decorations_.clear();
        endResetModel();
    }

    // One item added at the end of the list.
    void Appended()
    {
        // The new row's index is the old rows_: with 3 rows shown, the appended one is row 3.
        beginInsertRows(QModelIndex(), rows_, rows_);
        ++rows_;
        endInsertRows();
    }

    // The list is going away before the widget.
    void Detach()
    {
        beginResetModel();
        // Clearing items_ between the begin and end calls stops the view from reading the list
        // after it is gone.
        items_ = nullptr;
        rows_ = 0;
        decorations_.clear();
        endResetModel();
    }

private:
    const TStrings* items_;
    int rows_ = 0;
    std::map<int, QVariant> decorations_;
};

TControlItems::TControlItems()
{
    // Every change notice of the list goes to Sync when a control has installed one; with no Sync
    // set, changes reach no widget.
    OnChange = [this](TObject*) {
        if (Sync) {
            Sync();
        }
    };
}

// ---------------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel())
{
    SetParentColor(true);
    UpdateAlignment();
}

QLabel* TLabel::LabelWidget() const
{
    return static_cast<QLabel*>(Widget());
}

void TLabel::ApplyText(const std::string& text)
{
    text_ = text;
    // With showAccelChar_ set, the text goes through WithoutAmpersands before it is shown; text_
    // always keeps the text as given, so toggling the flag can apply it again.
    LabelWidget()->setText(ToQString(showAccelChar_ ? WithoutAmpersands(text) : text));
    AdjustSize();
}

void TLabel::ApplyFont()
{
    TControl::ApplyFont();
    AdjustSize();
}

int TLabel::ColorRole() const
{
    // The Window role applies only to a label that is opaque and has a colour of its own.
    return transparent_ || ParentColor() ? -1 : QPalette::Window;
}

void TLabel::Loaded()
{
    TControl::Loaded();
    AdjustSize();
}

void TLabel::AdjustSize()
{
    // Skipped while a description is being read, since text, font and wrap may still change;
    // Loaded sizes the label once afterwards.
    if (!autoSize_ || Reading()) {
        return;
    }
    const QSize hint = LabelWidget()->sizeHint();
    // With word wrap the width stays and only the height follows the text at that width; without
    // it, both come from the size hint.
    if (wordWrap_) {
        SetBounds(Left(), Top(), Width(), LabelWidget()->heightForWidth(Width()));
    } else {
        SetBounds(Left(), Top(), hint.width(), hint.height());
    }
}

void TLabel::SetAutoSize(bool value)
{
    autoSize_ = value;
    AdjustSize();
}

void TLabel::SetWordWrap(bool value)
{
    wordWrap_ = value;
    LabelWidget()->setWordWrap(value);
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    UpdateAlignment();
}

void TLabel::SetLayout(TTextLayout value)
{
    layout_ = value;
    UpdateAlignment();
}

void TLabel::UpdateAlignment()
{
    // taLeftJustify and any value not listed give left alignment; layouts other than center and
    // bottom give top.
    Qt::Alignment alignment = alignment_ == TAlignment::taCenter ? Qt::AlignHCenter
                              : alignment_ == TAlignment::taRightJustify ? Qt::AlignRight
                                                                         : Qt::AlignLeft;
    alignment |= layout_ == TTextLayout::tlCenter ? Qt::AlignVCenter : layout_ == TTextLayout::tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    LabelWidget()->setAlignment(alignment);
}

void TLabel::SetTransparent(bool value)
{
    transparent_ = value;
    // The widget fills its own background only when the label is neither transparent nor using the
    // parent's colour.
    LabelWidget()->setAutoFillBackground(!value && !ParentColor());
    ApplyColor();
}

void TLabel::SetShowAccelChar(bool value)
{
    showAccelChar_ = value;
    ApplyText(text_);
}

// ---------------------------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner) : TWinControl(owner, new QLineEdit())
{
    SetTabStop(true);
    SetColor(clWindow);
    QObject::connect(EditWidget(), &QLineEdit::textChanged, SignalContext(), [this](const QString&) {
        // Text set by code is ignored here; ApplyText reports those changes itself.
        if (codeChange_ > 0) {
            return;
        }
        modified_ = true;
        if (charCase_ != TEditCharCase::ecNormal) {
            const std::string text = GetText();
            // The re-cased text is written back under the guard, so this handler does not run
            // again for its own change, and the cursor is put back where the user left it.
            const std::string cased = ApplyCharCase(text, charCase_);
            if (cased != text) {
                const int position = EditWidget()->cursorPosition();
                TCodeChange change(codeChange_);
                EditWidget()->setText(ToQString(cased));
                EditWidget()->setCursorPosition(position);
            }
        }
        if (OnChange) {
            RunUserHandler([this] { OnChange(this); });
        }
    });
}

QLineEdit* TEdit::EditWidget() const
{
    return static_cast<QLineEdit*>(Widget());
}

std::string TEdit::GetText() const
{
    return FromQString(EditWidget()->text());
}

void TEdit::ApplyText(const std::string& text)
{
    {
        TCodeChange change(codeChange_);
        EditWidget()->setText(ToQString(ApplyCharCase(text, charCase_)));
    }
    // Code changes call OnChange directly, not through RunUserHandler, and not while a description
    // is being read.
    if (OnChange && !Reading()) {
        OnChange(this);
    }
}

int TEdit::ColorRole() const
{
    return QPalette::Base;
}

void TEdit::SetReadOnly(bool value)
{
    readOnly_ = value;
    EditWidget()->setReadOnly(value);
}

void TEdit::SetMaxLength(int value)
{
    maxLength_ = std::max(value, 0);
    // Zero means no limit of the control's own and is passed to Qt as 32767; negative values are
    // stored as zero.
    EditWidget()->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TEdit::SetPasswordChar(char value)
{
    passwordChar_ = value;
    // Any non-zero character switches to Qt's password echo; the character itself is not passed to
    // the widget.
    EditWidget()->setEchoMode(value != '\0' ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SelectAll()
{
    EditWidget()->selectAll();
}

// ---------------------------------------------------------------------------------------------

TMemo::TMemo(TComponent* owner) : TWinControl(owner, new QPlainTextEdit())
{
    SetTabStop(true);
    SetColor(clWindow);
    // Changes made to lines_ from code reach the widget through LinesChanged.
    lines_.Sync = [this] { LinesChanged(); };
    SetScrollBars(TScrollStyle::ssNone);
    QObject::connect(MemoWidget(), &QPlainTextEdit::textChanged, SignalContext(), [this] {
        if (codeChange_ > 0) {
            return;
        }
        {
            // The user typed: the lines follow the widget.
            TCodeChange change(codeChange_);
            const std::string text = FromQString(MemoWidget()->toPlainText());
            // Inside the guard, the Sync calls caused by these line changes return at once in
            // LinesChanged instead of writing the lines back to the widget.
            lines_.BeginUpdate();
            lines_.Clear();
            // Splits on '\n' into one line per piece; for example "a\nb\n" gives "a", "b" and an
            // empty last line.
            size_t start = 0;
            while (true) {
                const size_t end = text.find('\n', start);
                lines_.Add(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos) {
                    break;
                }
                start = end + 1;
            }
            // For empty text the loop has left one empty line; clearing makes it zero lines.
            if (text.empty()) {
                lines_.Clear();
            }
            lines_.EndUpdate();
        }
        if (OnChange) {
            RunUserHandler([this] { OnChange(this); });
        }
    });
}

QPlainTextEdit* TMemo::MemoWidget() const
{
    return static_cast<QPlainTextEdit*>(Widget());
}

void TMemo::LinesChanged()
{
    if (codeChange_ > 0) {
        return;
    }
    const QString text = LinesToQt(lines_);
    // Skips setPlainText when nothing differs, since that call would reset the cursor and the undo
    // history.
    if (text == MemoWidget()->toPlainText()) {
        return;
    }
    {
        TCodeChange change(codeChange_);
        MemoWidget()->setPlainText(text);
    }
    if (OnChange && !Reading()) {
        OnChange(this);
    }
}

std::string TMemo::GetText() const
{
    // The text joins the lines with CR LF, so it comes from lines_ and not from the widget.
    return JoinLines(lines_);
}

void TMemo::ApplyText(const std::string& text)
{
    lines_.SetText(text);
    // Clearing after SetText of an empty string leaves zero lines, the same result as when the
    // user empties the memo.
    if (text.empty()) {
        lines_.Clear();
    }
}

int TMemo::ColorRole() const
{
    return QPalette::Base;
}

void TMemo::SetReadOnly(bool value)
{
    readOnly_ = value;
    MemoWidget()->setReadOnly(value);
}

void TMemo::SetWordWrap(bool value)
{
    wordWrap_ = value;
    MemoWidget()->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle value)
{
    scrollBars_ = value;
    const bool horizontal = value == TScrollStyle::ssHorizontal || value == TScrollStyle::ssBoth;
    const bool vertical = value == TScrollStyle::ssVertical || value == TScrollStyle::ssBoth;
    MemoWidget()->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    MemoWidget()->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

int TMemo::SelStart() const
{
    // Qt counts a line end as one character; the system counts CR LF as two.
    const QTextCursor cursor = MemoWidget()->textCursor();
    // Each block before the cursor adds one: with "abc" and "de", the cursor after 'd' is at Qt
    // position 5 in block 1, which gives 6, its place in "abc\r\nde".
    return cursor.position() + cursor.blockNumber();
}

void TMemo::SetSelStart(int value)
{
    QTextDocument* document = MemoWidget()->document();
    int remaining = std::max(value, 0);
    int position = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1;
        // The value stops in this block when it falls within the line or when this is the last
        // block, and is clamped to the line's end.
        if (remaining <= length || !block.next().isValid()) {
            position = block.position() + std::min(remaining, length);
            break;
        }
        // Subtracting length + 2 steps over the line and its CR LF; a negative remainder means the
        // value fell between CR and LF, so the cursor goes to the start of the next line. With
        // "abc" and "de", a value of 4 gives -1, so position 4.
        remaining -= length + 2;
        if (remaining < 0) {
            position = block.next().position();
            break;
        }
    }
    QTextCursor cursor = MemoWidget()->textCursor();
    cursor.setPosition(position);
    MemoWidget()->setTextCursor(cursor);
}

void TMemo::ScrollToCaret()
{
    MemoWidget()->ensureCursorVisible();
}

// ---------------------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWinControl(owner, new QPushButton())
{
    SetTabStop(true);
    QObject::connect(ButtonWidget(), &QPushButton::clicked, SignalContext(), [this] {
        RunUserHandler([this] { Click(); });
    });
}

QPushButton* TButton::ButtonWidget() const
{
    return static_cast<QPushButton*>(Widget());
}

void TButton::ApplyText(const std::string& text)
{
    text_ = text;
    ButtonWidget()->setText(ToQString(text));
}

void TButton::SetDefault(bool value)
{
    default_ = value;
    ButtonWidget()->setDefault(value);
}

void TButton::Click()
{
    // A modal result other than mrNone is handed to the parent form before TWinControl::Click
    // runs.
    if (modalResult_ != TModalResult::mrNone) {
        if (TCustomForm* form = ParentForm(); form != nullptr) {
            form->SetModalResult(modalResult_);
        }
    }
    TWinControl::Click();
}

// ---------------------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner, new QCheckBox())
{
    SetTabStop(true);
    QObject::connect(CheckBoxWidget(), &QCheckBox::clicked, SignalContext(), [this] {
        const Qt::CheckState state = CheckBoxWidget()->checkState();
        // The state is read back from the widget after the user's click, and a partial check maps
        // to cbGrayed.
        state_ = state == Qt::Checked ? TCheckBoxState::cbChecked
                 : state == Qt::PartiallyChecked ? TCheckBoxState::cbGrayed
                                                 : TCheckBoxState::cbUnchecked;
        RunUserHandler([this] { Click(); });
    });
}

QCheckBox* TCheckBox::CheckBoxWidget() const
{
    return static_cast<QCheckBox*>(Widget());
}

void TCheckBox::ApplyText(const std::string& text)
{
    text_ = text;
    CheckBoxWidget()->setText(ToQString(text));
}

void TCheckBox::SetChecked(bool value)
{
    SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TCheckBox::SetState(TCheckBoxState value)
{
    // Setting the same state does nothing and fires nothing; any real change calls Click, even
    // when made from code, unless a description is being read.
    if (value == state_) {
        return;
    }
    state_ = value;
    CheckBoxWidget()->setCheckState(value == TCheckBoxState::cbChecked ? Qt::Checked
                                    : value == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked
                                                                         : Qt::Unchecked);
    if (!Reading()) {
        Click();
    }
}

void TCheckBox::SetAllowGrayed(bool value)
{
    allowGrayed_ = value;
    CheckBoxWidget()->setTristate(value);
}

// ---------------------------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner, new QRadioButton())
{
    SetTabStop(true);
    // The button group is the parent; the layer keeps the exclusivity itself.
    RadioWidget()->setAutoExclusive(false);
    QObject::connect(RadioWidget(), &QRadioButton::clicked, SignalContext(), [this] {
        // Because auto-exclusion is off, Qt unchecks a checked button when it is clicked; the
        // button is checked again and no handler runs.
        if (checked_) {
            RadioWidget()->setChecked(true);
            return;
        }
        RunUserHandler([this] { SetChecked(true); });
    });
}

QRadioButton* TRadioButton::RadioWidget() const
{
    return static_cast<QRadioButton*>(Widget());
}

void TRadioButton::ApplyText(const std::string& text)
{
    text_ = text;
    RadioWidget()->setText(ToQString(text));
}

void TRadioButton::SiblingsUnchecked()
{
    if (Parent() == nullptr) {
        return;
    }
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        // Only radio buttons with the same parent are cleared, through their fields and widgets
        // directly, so none of them fires Click.
        if (auto* sibling = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); sibling != nullptr && sibling != this) {
            sibling->checked_ = false;
            sibling->RadioWidget()->setChecked(false);
        }
    }
}

void TRadioButton::SetChecked(bool value)
{
    // For the same value only the widget is brought back in step, for example after a click made
    // Qt toggle it.
    if (value == checked_) {
        RadioWidget()->setChecked(value);
        return;
    }
    checked_ = value;
    RadioWidget()->setChecked(value);
    // Unchecking leaves the siblings alone and fires no Click.
    if (value) {
        SiblingsUnchecked();
        if (!Reading()) {
            Click();
        }
    }
}

// ---------------------------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, new QComboBox())
{
    SetTabStop(true);
    SetColor(clWindow);
    QComboBox* combo = ComboWidget();
    // The combo box spots appends by change counting alone and keeps no copy of the texts.
    items_.KeepShownTexts = false;
    model_ = new TComboItemsModel(&items_, combo);
    combo->setModel(model_);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(dropDownCount_);
    items_.Sync = [this] { SyncItems(); };
    // Qt emits activated only for a choice the user makes; the handlers then run in the order
    // OnChange, OnSelect, Click.
    QObject::connect(combo, &QComboBox::activated, SignalContext(), [this](int index) {
        if (codeChange_ > 0) {
            return;
        }
        itemIndex_ = index;
        text_ = index >= 0 && index < items_.Count() ? items_[index] : std::string();
        RunUserHandler([this] {
            if (OnChange) {
                OnChange(this);
            }
            if (OnSelect) {
                OnSelect(this);
            }
            Click();
        });
    });
    if (QLineEdit* edit = combo->lineEdit(); edit != nullptr) {
        // textEdited fires only for typing, and the index follows whatever item matches the typed
        // text.
        QObject::connect(edit, &QLineEdit::textEdited, SignalContext(), [this](const QString& text) {
            if (codeChange_ > 0) {
                return;
            }
            text_ = FromQString(text);
            itemIndex_ = items_.IndexOf(text_);
            RunUserHandler([this] {
                if (OnChange) {
                    OnChange(this);
                }
            });
        });
    }
}

TComboBox::~TComboBox()
{
    // The model goes with the widget, which may outlive the item list by a moment.
    if (ComboWidget() != nullptr) {
        // Detach empties the model, so a widget destroyed later never reads the item list after it
        // is gone.
        model_->Detach();
    }
}

QComboBox* TComboBox::ComboWidget() const
{
    return static_cast<QComboBox*>(Widget());
}

int TComboBox::ColorRole() const
{
    return QPalette::Base;
}

void TComboBox::SyncItems()
{
    QComboBox* combo = ComboWidget();
    TCodeChange change(codeChange_);
    // An index past the end of the shrunken list becomes no selection.
    if (itemIndex_ >= items_.Count()) {
        itemIndex_ = -1;
    }
    if (items_.OnlyAppendedOne()) {
        model_->Appended();
    } else {
        model_->Reset();
    }
    items_.MarkShown();
    if (style_ == TComboBoxStyle::csDropDownList) {
        // A drop-down list can show only an item, so text_ follows the index.
        text_ = itemIndex_ >= 0 ? items_[itemIndex_] : std::string();
    }
    combo->setCurrentIndex(itemIndex_);
    if (combo->isEditable()) {
        // The edit text is set again after the model change, which may have replaced it.
        combo->setEditText(ToQString(text_));
    }
}

void TComboBox::Loaded()
{
    TWinControl::Loaded();
    // -2 means nothing is pending, since -1 is a real value meaning no item.
    if (pendingIndex_ != -2) {
        const int index = pendingIndex_;
        pendingIndex_ = -2;
        SetItemIndex(index);
    }
}

void TComboBox::SetItemIndex(int value)
{
    if (Reading()) {
        // The items may come later in the description.
        pendingIndex_ = value;
        return;
    }
    // Any value outside -1 to Count-1 becomes -1; for example, 5 with 3 items selects nothing.
    if (value < -1 || value >= items_.Count()) {
        value = -1;
    }
    itemIndex_ = value;
    text_ = value >= 0 ? items_[value] : std::string();
    TCodeChange change(codeChange_);
    ComboWidget()->setCurrentIndex(value);
    if (ComboWidget()->isEditable()) {
        ComboWidget()->setEditText(ToQString(text_));
    }
}

std::string TComboBox::GetText() const
{
    return text_;
}

void TComboBox::ApplyText(const std::string& text)
{
    if (style_ == TComboBoxStyle::csDropDownList) {
        // Only an item can be shown: choose it, or nothing.
        SetItemIndex(items_.IndexOf(text));
        return;
    }
    text_ = text;
    TCodeChange change(codeChange_);
    ComboWidget()->setEditText(ToQString(text));
}

void TComboBox::SetStyle(TComboBoxStyle value)
{
    style_ = value;
    TCodeChange change(codeChange_);
    // Changing editability makes Qt create or delete the line edit, so the edit signal is
    // connected here again and the length limit is applied again.
    ComboWidget()->setEditable(value != TComboBoxStyle::csDropDownList);
    if (QLineEdit* edit = ComboWidget()->lineEdit(); edit != nullptr) {
        QObject::connect(edit, &QLineEdit::textEdited, SignalContext(), [this](const QString& text) {
            if (codeChange_ > 0) {
                return;
            }
            text_ = FromQString(text);
            itemIndex_ = items_.IndexOf(text_);
            RunUserHandler([this] {
                if (OnChange) {
                    OnChange(this);
                }
            });
        }, Qt::UniqueConnection);
        edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
    }
    // SyncItems brings the text and the index in line with the new style.
    SyncItems();
}

void TComboBox::SetMaxLength(int value)
{
    maxLength_ = std::max(value, 0);
    if (QLineEdit* edit = ComboWidget()->lineEdit(); edit != nullptr) {
        edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
    }
}

void TComboBox::SetDropDownCount(int value)
{
    dropDownCount_ = value;
    // The value is stored as given, but the widget always gets at least one visible item.
    ComboWidget()->setMaxVisibleItems(std::max(value, 1));
}

void TComboBox::Clear()
{
    // Text and index are cleared before the sync, so the box shows nothing selected.
    text_.clear();
    itemIndex_ = -1;
    items_.Clear();
    SyncItems();
}

// ---------------------------------------------------------------------------------------------

TListBox::TListBox(TComponent* owner) : TWinControl(owner, new QListWidget())
{
    SetTabStop(true);
    SetColor(clWindow);
    items_.Sync = [this] { SyncItems(); };
    // currentRowChanged fires for code changes too; the guard keeps those from reaching Click.
    QObject::connect(ListWidget(), &QListWidget::currentRowChanged, SignalContext(), [this](int) {
        if (codeChange_ > 0) {
            return;
        }
        RunUserHandler([this] { Click(); });
    });
}

QListWidget* TListBox::ListWidget() const
{
    return static_cast<QListWidget*>(Widget());
}

int TListBox::ColorRole() const
{
    return QPalette::Base;
}

void TListBox::SyncItems()
{
    QListWidget* list = ListWidget();
    TCodeChange change(codeChange_);
    // The current row is read before a rebuild clears it, and it is set again only if it still
    // lies within the list.
    const int current = list->currentRow();
    if (items_.OnlyAppendedOne()) {
        list->addItem(ToQString(items_[items_.Count() - 1]));
    } else {
        list->clear();
        for (int i = 0; i < items_.Count(); ++i) {
            list->addItem(ToQString(items_[i]));
        }
    }
    items_.MarkShown();
    list->setCurrentRow(current < items_.Count() ? current : -1);
}

int TListBox::ItemIndex() const
{
    return ListWidget()->currentRow();
}

void TListBox::Loaded()
{
    TWinControl::Loaded();
    if (pendingIndex_ != -2) {
        const int index = pendingIndex_;
        pendingIndex_ = -2;
        SetItemIndex(index);
    }
}

void TListBox::SetItemIndex(int value)
{
    if (Reading()) {
        pendingIndex_ = value;
        return;
    }
    TCodeChange change(codeChange_);
    // An index outside the list selects no row.
    ListWidget()->setCurrentRow(value >= 0 && value < items_.Count() ? value : -1);
}

void TListBox::SetMultiSelect(bool value)
{
    multiSelect_ = value;
    ListWidget()->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const
{
    const QListWidgetItem* item = ListWidget()->item(index);
    if (item == nullptr) {
        // An index with no item raises EListError instead of returning false.
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    return item->isSelected();
}

void TListBox::SetSelected(int index, bool value)
{
    QListWidgetItem* item = ListWidget()->item(index);
    if (item == nullptr) {
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    TCodeChange change(codeChange_);
    item->setSelected(value);
}

int TListBox::SelCount() const
{
    // The count comes from Qt's selection, so it also covers single-selection mode.
    return static_cast<int>(ListWidget()->selectedItems().size());
}

// ---------------------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, new TGroupFrameWidget()) {}

void TGroupBox::ApplyText(const std::string& text)
{
    text_ = text;
    static_cast<QGroupBox*>(Widget())->setTitle(ToQString(text));
}

QRect TGroupBox::AlignRect() const
{
    // Children are aligned within the frame's contents rectangle, not the whole widget.
    return static_cast<const TGroupFrameWidget*>(Widget())->ContentsRect();
}
