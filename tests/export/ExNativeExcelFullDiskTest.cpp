// An Excel export onto a full disk: the run reports the write error and the older worksheet of
// that name stays whole (python3-xlrd still reads it); no temporary file is left behind; once
// there is room again the export replaces it.
//
// The disk is a small tmpfs of its own, mounted in a private mount namespace of the test's
// thread (root only); where that is not allowed, a file size limit (RLIMIT_FSIZE) makes the
// large write fail instead.

#include "ExcelRecordReader.h"
#include "ExcelToolSupport.h"
#include "ExportTestSupport.h"

#include "export/ExNativeExcelExport.h"
#include "platform/gui/Dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace exporttest;

namespace {

// Where writes fail past a small size: a 256 KiB tmpfs that a filler file fills up, or, without
// the right to mount one, a file size limit of 64 KiB for this process.
class TSmallDisk {
public:
    explicit TSmallDisk(const std::string& folder) : folder_(folder)
    {
        if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=256k") == 0) {
            mounted_ = true;
        }
    }
    ~TSmallDisk()
    {
        Release();
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    const char* How() const { return mounted_ ? "a full tmpfs" : "a file size limit"; }

    // From now on a large write fails.
    void Fill()
    {
        if (!mounted_) {
            std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &saved_);
            rlimit limit = saved_;
            limit.rlim_cur = 64 * 1024;
            limited_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            return;
        }
        const std::string filler = folder_ + "/filler";
        const int descriptor = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0);
        const std::string block(4096, 'f');
        while (::write(descriptor, block.data(), block.size()) > 0) {
        }
        const int error = errno;
        ::close(descriptor);
        ASSERT_EQ(error, ENOSPC);
    }
    // Room again.
    void Release()
    {
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, SIG_DFL);
            limited_ = false;
        }
        if (mounted_)
            ::unlink((folder_ + "/filler").c_str());
    }

private:
    std::string folder_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit saved_{};
};

void ExportRecords(const std::string& fileName, int count, std::vector<int>& errors)
{
    auto dataSet = MakeNumbered(count);
    TExDataSetExport exporter(nullptr);
    Unattended(exporter, errors);
    RegisterExcelExportWriter();
    exporter.Options.Exclude(TExExportOptions::xoShowProgress);
    exporter.SetDataSet(dataSet.get());
    exporter.SetExportType(TExExportType::xtExcel);
    exporter.ExportStyle = TExExportStyle::xsFile;
    exporter.FileName = fileName;
    exporter.Execute();
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ExcelExportOnAFullDisk, TheOlderWorksheetStaysWhole)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "disk";
    std::filesystem::create_directories(folder);
    TSmallDisk disk(folder);
    SCOPED_TRACE(disk.How());
    const std::string sheet = folder + "/tickets.XLS";

    std::vector<int> errors;
    ExportRecords(sheet, 3, errors);
    ASSERT_TRUE(errors.empty());
    const std::string older = ReadWholeFile(sheet);
    ASSERT_EQ(ReadExcelCells(older).size(), 2u * 4u);

    disk.Fill();
    ExportRecords(sheet, 5000, errors);
    disk.Release();
    EXPECT_EQ(errors, (std::vector<int>{3})) << "the failed write is reported";
    const std::string after = ReadWholeFile(sheet);
    EXPECT_TRUE(after == older) << "the older worksheet of " << older.size() << " bytes is now " << after.size()
                                << " bytes long";
    std::vector<std::string> names = FolderNames(folder);
    names.erase(std::remove(names.begin(), names.end(), "filler"), names.end());
    EXPECT_EQ(names, std::vector<std::string>{"tickets.XLS"}) << "a temporary file was left behind";
    if (ExcelToolAvailable("/usr/bin/python3 -c 'import xlrd'")) {
        const std::string read = ReadWithXlrd(sheet);
        EXPECT_NE(read.find("3,0,2,3.0\n3,1,1,'R3'\n"), std::string::npos) << read;
    }

    // With room again the new worksheet replaces it.
    errors.clear();
    ExportRecords(sheet, 5000, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ReadExcelCells(ReadWholeFile(sheet)).size(), 2u * 5001u);
}

// A name chosen in the save dialog whose worksheet could not be written for want of room is not
// kept: the next run asks for a name again.
TEST(ExcelExportOnAFullDisk, AChosenNameWhoseWorksheetCouldNotBeWrittenIsAskedForAgain)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "disk";
    std::filesystem::create_directories(folder);
    TSmallDisk disk(folder);
    SCOPED_TRACE(disk.How());
    auto dataSet = MakeNumbered(5000);
    TExDataSetExport exporter(nullptr);
    std::vector<int> errors;
    FileRun(exporter, *dataSet, TExExportType::xtExcel);
    Unattended(exporter, errors);
    RegisterExcelExportWriter();
    exporter.Options.Exclude(TExExportOptions::xoShowProgress);
    TDialogScript script;
    script.Answer(TDialogAnswer{TModalResult::mrOk, folder + "/tickets.xls", clBlack, 0});
    disk.Fill();
    exporter.Execute();
    disk.Release();
    EXPECT_EQ(errors, (std::vector<int>{3}));
    EXPECT_EQ(exporter.FileName, "");
    script.Answer(TDialogAnswer{TModalResult::mrCancel, "", clBlack, 0});
    exporter.Execute();
    EXPECT_EQ(script.Records().size(), 2u) << "the second run asks for a name";
}

}  // namespace
