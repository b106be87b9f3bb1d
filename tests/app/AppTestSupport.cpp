/*
 * Helpers for window tests of the tracker. SetUp makes a temporary program folder, points the
 * application folder at it, copies the English message table, and installs a recording opener and
 * a fresh dialog script. TearDown undoes these and deletes the folder. Tables are created and
 * filled through ConfigureTrackerTable with each layout's enciphered flag. Start, PostStart and
 * CloseWindow drive the main window, and the boxes and balloons it produced are read back from the
 * dialog script and the recording tray shell.
 */
#include "AppTestSupport.h"

#include "TextFit.h"

#include "platform/gui/StdCtrls.h"
#include "widgets/KitAbout.h"

#include <QTimer>

#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

// Each row becomes one appended and posted record. The field type in the layout decides which
// setter gets the text.
void FillTable(const std::string& path, TTrackerTable kind, const std::vector<TRow>& rows)
{
    const TTrackerTableLayout& layout = TrackerTableLayout(kind);
    TXbSmartDBF table(nullptr);
    ConfigureTrackerTable(table, layout.Enciphered);
    table.DBFFileName = path;
    table.Open();
    for (const TRow& row : rows) {
        table.Append();
        for (const auto& [position, text] : row) {
            TField* field = table.Fields().Fields(position);
            switch (layout.Fields[static_cast<size_t>(position)].Type) {
            case 'L':
                // Any text other than "T" stores false.
                field->SetAsBoolean(text == "T");
                break;
            case 'D':
                // The date is cut from fixed positions of "YYYY-MM-DD": "2021-03-04" gives year
                // 2021, month 3 and day 4. std::stoi throws when a slice holds no digits.
                field->SetAsDateTime(EncodeDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)),
                                                std::stoi(text.substr(8, 2))));
                break;
            case 'N':
                field->SetAsFloat(StrToFloat(text));
                break;
            default:
                // Character fields and any other type take the text as it is.
                field->SetAsString(text);
            }
        }
        table.Post();
    }
    table.Close();
}

void ProgramFolderTest::SetUp()
{
    // Clears a terminated flag left by an earlier test so it does not end this one.
    TestApplication().ResetTerminated();
    // mkdtemp replaces the XXXXXX in place, so afterwards pattern names the created folder. The
    // ASSERT ends SetUp when creation fails.
    std::string pattern = (std::filesystem::temp_directory_path() / "zentivor-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    SetApplicationFolder(folder_.string());
    std::filesystem::create_directories(folder_ / "language");
    std::filesystem::copy_file(std::string(ZV_SOURCE_DIR) + "/resources/language/English.mes",
                               folder_ / "language" / "English.mes");
    // The opener records each request and reports success, so nothing is actually opened.
    SetOpener([this](const std::string& target, const std::string& parameters) {
        opened_.push_back({target, parameters});
        return true;
    });
    // Reset here and in TearDown so a record set by one test does not carry into the next.
    SetVersionExRecord(std::nullopt);
    script_ = std::make_unique<TDialogScript>();
}

void ProgramFolderTest::TearDown()
{
    // The window is freed first, while the script, the opener and the application folder it was
    // created with are still in place.
    window_.reset();
    script_.reset();
    SetOpener(nullptr);
    SetVersionExRecord(std::nullopt);
    SetApplicationFolder("");
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> ProgramFolderTest::Balloons() const
{
    std::vector<std::string> texts;
    for (const TRecordingTrayShell::Call& call : tray_.Calls) {
        // Only modify calls that carry NIF_INFO show a balloon; icon additions and tooltip changes
        // are skipped.
        if (call.Message == NIM_MODIFY && (call.Data.uFlags & NIF_INFO) != 0) {
            texts.push_back(call.Data.szInfo);
        }
    }
    return texts;
}

void ProgramFolderTest::MakeDataFolders()
{
    for (const char* name : {"databases", "backup", "attachments"}) {
        std::filesystem::create_directories(folder_ / name);
    }
}

void ProgramFolderTest::MakeTables(const std::vector<std::string>& fileNames)
{
    // Created here too, so tables can be made without MakeDataFolders.
    std::filesystem::create_directories(folder_ / "databases");
    for (const TTrackerTableLayout& layout : TrackerTableLayouts()) {
        bool wanted = false;
        for (const std::string& name : fileNames) {
            // Names are compared exactly. A requested name that matches no layout is ignored
            // without error.
            wanted = wanted || name == layout.FileName;
        }
        if (!wanted) {
            continue;
        }
        TXbSmartDBF table(nullptr);
        ConfigureTrackerTable(table, layout.Enciphered);
        table.DBFFileName = PathOf(std::string("databases/") + layout.FileName);
        for (const TTrackerField& field : layout.Fields) {
            // The field definitions come from the layout; CreateTable then writes an empty table
            // file.
            table.DBFFieldDefs().Add(field.Name, field.Type, field.Width, field.Decimals);
        }
        table.CreateTable();
    }
}

void ProgramFolderTest::MakeAllTables()
{
    std::vector<std::string> names;
    for (const TTrackerTableLayout& layout : TrackerTableLayouts()) {
        names.emplace_back(layout.FileName);
    }
    MakeTables(names);
}

std::string ProgramFolderTest::ReadFile(const std::string& name) const
{
    // Opened in binary mode so the text is returned byte for byte.
    std::ifstream file(PathOf(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void ProgramFolderTest::WriteFile(const std::string& name, const std::string& text) const
{
    std::ofstream file(PathOf(name), std::ios::binary);
    file << text;
}

Tmainfrm& ProgramFolderTest::Start()
{
    // Replaces any earlier window, which is freed at that point.
    window_ = std::make_unique<Tmainfrm>(nullptr);
    return *window_;
}

void ProgramFolderTest::PostStart()
{
    // Runs the timer's handler directly rather than waiting for the timer to fire.
    window_->startuptimer->OnTimer(window_->startuptimer);
}

void ProgramFolderTest::CloseWindow()
{
    window_->Close();
}

std::vector<std::string> ProgramFolderTest::Boxes() const
{
    std::vector<std::string> texts;
    for (const TDialogRecord& record : script_->Records()) {
        texts.push_back(record.Text);
    }
    return texts;
}

std::vector<std::string> CutTextsOfAboutBox(Tmainfrm& window)
{
    std::vector<std::string> faults;
    TKitAboutDlg& box = *window.aboutdlg;
    const TNotifyEvent previous = box.OnCustomize;
    // The handler runs while the box is being shown. The zero-delay timer defers the check until
    // the modal loop runs, so the box is laid out when it is measured.
    box.OnCustomize = [&faults](TObject* sender) {
        auto* form = dynamic_cast<TCustomForm*>(sender);
        QTimer::singleShot(0, [&faults, form] {
            // The kit builds the box in the fonts its design names, "MS Sans Serif" and
            // "Arial", which the desktop maps to fonts of its own: only the fit is checked.
            for (const std::string& fault : CutTexts(*form)) {
                // Faults that only name the two design fonts are dropped; every other fault is
                // kept.
                if (fault.find(": drawn in MS Sans Serif, not in a DejaVu font") == std::string::npos &&
                    fault.find(": drawn in Arial, not in a DejaVu font") == std::string::npos) {
                    faults.push_back(fault);
                }
            }
            // Clicking OK ends the modal loop, so Execute returns and the result is checked.
            dynamic_cast<TButton*>(form->FindComponent("OKButton"))->Click();
        });
    };
    EXPECT_TRUE(box.Execute());
    // The previous handler is restored so later uses of the box run as before.
    box.OnCustomize = previous;
    return faults;
}
