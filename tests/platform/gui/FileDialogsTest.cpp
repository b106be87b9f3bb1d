// The open and save dialogs shown for real: each filter's text appears once, file names match
// the patterns without regard to letter case, and the chosen name is kept as typed.

#include "GuiTestSupport.h"

#include "platform/gui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Tests the open and save dialogs in two ways. FileDialogNameFilters turns a pipe-separated filter
// string into the lines a dialog shows. The fixture then shows TSaveDialog and TOpenDialog for
// real through Execute, while a polling timer finds the modal QFileDialog and acts on it. Run
// drives the shown dialog, Listed waits until its file model lists the fixture folder, and Type
// fills the name box before the callback accepts. The folder holds three csv names in different
// letter cases and one txt, so each listing shows whether the patterns match regardless of case.
TEST(FileDialogFilters, EachFilterShowsItsTextAndPatternsOnce)
{
    struct Case {
        const char* filter;
        std::vector<std::string> shown;
    };
    // Text that already names the same patterns in brackets, even in another order or letter case,
    // is shown as it stands. Other text gets the patterns, with semicolons turned into spaces,
    // appended in brackets: "Pictures|*.gif;*.jpg" becomes "Pictures (*.gif *.jpg)". Empty input,
    // or text with no pattern field after it, gives no lines.
    const Case cases[] = {
        // The export's save dialog: the text names the patterns already, in another letter case.
        {"CSV (Comma delimited) (*.csv)|*.CSV", {"CSV (Comma delimited) (*.csv)"}},
        {"Language Files (*.lng)|*.lng", {"Language Files (*.lng)"}},
        {"Both (*.jpg; *.gif)|*.gif;*.jpg", {"Both (*.jpg; *.gif)"}},
        // A bracket that is no pattern list, or another one, is text: the patterns follow it.
        {"CSV (Comma delimited)|*.csv", {"CSV (Comma delimited) (*.csv)"}},
        {"Main dBASE File (*.dbf)|Tickets.dbf", {"Main dBASE File (*.dbf) (Tickets.dbf)"}},
        {"Pictures|*.gif;*.jpg|All files|*", {"Pictures (*.gif *.jpg)", "All files (*)"}},
        {"", {}},
        {"No patterns", {}},
    };
    for (const Case& c : cases) {
        // Streaming the filter names the failing case in the output.
        EXPECT_EQ(FileDialogNameFilters(c.filter), c.shown) << c.filter;
    }
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        // The process id keeps concurrent test runs apart, and remove_all clears anything left
        // there before the folder is made again.
        folder_ = fs::temp_directory_path() / ("zv-file-dialogs-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // A pattern matched with regard to case would list only one of the three csv names.
        for (const char* name : {"list.csv", "LOUD.CSV", "Mixed.Csv", "notes.txt"}) {
            // The temporary stream closes at the end of the statement, so each file is complete
            // before any dialog lists the folder.
            std::ofstream(folder_ / name) << "x";
        }
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the dialog; `act` gets the shown dialog once it is up and ends it.
    bool Run(TOpenDialog& dialog, const std::function<void(QFileDialog&)>& act)
    {
        bool acted = false;
        // Execute blocks in the dialog's own event loop, so a timer firing inside that loop lets
        // the test reach the shown widget.
        QTimer watch;
        watch.setInterval(10);
        const QDeadlineTimer deadline(30000);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (shown != nullptr && shown->isVisible()) {
                // Stopping first keeps the callback from running again while act processes events
                // inside Listed.
                watch.stop();
                acted = true;
                act(*shown);
                // If the dialog refused the answer, rejecting it lets Execute return instead of
                // waiting forever.
                if (shown->isVisible()) {
                    ADD_FAILURE() << "the dialog did not take the answer";
                    shown->reject();
                }
            } else if (deadline.hasExpired()) {
                watch.stop();
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* other = qobject_cast<QFileDialog*>(widget)) {
                        other->reject();
                    }
                }
            }
        });
        watch.start();
        const bool result = dialog.Execute();
        EXPECT_TRUE(acted) << "no file dialog was shown";
        return result;
    }

    // Types a file name into the dialog's name box.
    static void Type(QFileDialog& dialog, const std::string& name)
    {
        // The name box is found by its object name; the failed ASSERT only leaves this helper, so
        // the caller still accepts.
        auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(box, nullptr);
        box->setText(QString::fromStdString(name));
    }

    // The names the dialog lists in the folder, once its listing holds `expected` (or the
    // generous deadline passed: then what it holds).
    std::set<std::string> Listed(QFileDialog& dialog, const std::set<std::string>& expected)
    {
        auto* model = dialog.findChild<QFileSystemModel*>();
        if (model == nullptr) {
            ADD_FAILURE() << "the dialog has no file system model";
            return {};
        }
        std::set<std::string> listed;
        const QDeadlineTimer deadline(30000);
        while (true) {
            listed.clear();
            // The model loads the folder in the background, so rowCount can start at zero and the
            // loop retries.
            const QModelIndex parent = model->index(QString::fromStdString(folder_.string()));
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                // Files that fail the name filter can stay in the model but disabled, so only
                // enabled rows count as listed.
                if (model->flags(index).testFlag(Qt::ItemIsEnabled)) {
                    listed.insert(model->fileName(index).toStdString());
                }
            }
            // Returning the listing even after the deadline lets the caller's comparison print
            // what was actually there.
            if (listed == expected || deadline.hasExpired()) {
                return listed;
            }
            // Processing events for up to 20 ms lets the model's background loading deliver its
            // rows.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    fs::path folder_;
};

TEST_F(FileDialogs, SaveDialogShowsTheExportFilterOnceListsEveryCaseAndKeepsTheTypedName)
{
    TSaveDialog dialog(nullptr);
    dialog.InitialDir = folder_.string();
    dialog.Filter = "CSV (Comma delimited) (*.csv)|*.CSV";
    // A typed name without an extension gets this text appended as given, in upper case.
    dialog.DefaultExt = "CSV";
    const std::set<std::string> csvFiles = {"list.csv", "LOUD.CSV", "Mixed.Csv"};
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"tickets-export.csv", "tickets-export.csv"},
        // A name without extension gets the default one.
        {"tickets-export", "tickets-export.CSV"},
    };
    // The same dialog object is reused, so the second Execute starts after the first has set
    // FileName.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool chosen = Run(dialog, [&](QFileDialog& shown) {
            EXPECT_EQ(shown.nameFilters(), QStringList{QStringLiteral("CSV (Comma delimited) (*.csv)")});
            if (auto* types = shown.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                EXPECT_EQ(types->currentText(), QStringLiteral("CSV (Comma delimited) (*.csv)"));
            }
            EXPECT_EQ(Listed(shown, csvFiles), csvFiles);
            Type(shown, c.typed);
            static_cast<QDialog&>(shown).accept();
        });
        ASSERT_TRUE(chosen);
        // FileName is the full path inside the initial folder, holding the name exactly as typed.
        EXPECT_EQ(dialog.FileName, (folder_ / c.kept).string());
    }
}

TEST_F(FileDialogs, OpenDialogListsEveryLetterCaseOfItsPatterns)
{
    TOpenDialog dialog(nullptr);
    dialog.InitialDir = folder_.string();
    dialog.Filter = "Text (*.TXT)|*.TXT|Tables (*.csv)|*.csv";
    // FilterIndex counts from 1, so 2 selects the "Tables" pair and the csv files are listed
    // first.
    dialog.FilterIndex = 2;
    const std::set<std::string> csvFiles = {"list.csv", "LOUD.CSV", "Mixed.Csv"};
    const bool chosen = Run(dialog, [&](QFileDialog& shown) {
        EXPECT_EQ(shown.nameFilters(), (QStringList{QStringLiteral("Text (*.TXT)"), QStringLiteral("Tables (*.csv)")}));
        EXPECT_EQ(Listed(shown, csvFiles), csvFiles);
        // Switching to the upper-case *.TXT pattern must still list the lower-case notes.txt.
        shown.selectNameFilter(QStringLiteral("Text (*.TXT)"));
        EXPECT_EQ(Listed(shown, {"notes.txt"}), std::set<std::string>{"notes.txt"});
        Type(shown, "notes.txt");
        static_cast<QDialog&>(shown).accept();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(dialog.FileName, (folder_ / "notes.txt").string());
    // After the first filter is chosen in the dialog, FilterIndex reads back as 1.
    EXPECT_EQ(dialog.FilterIndex, 1);
}

}  // namespace
