// Worksheets of every version written by the writer are read by python3-xlrd (cell types and
// values) and converted to CSV by LibreOffice headless, with the values we wrote.

#include "ExcelToolSupport.h"

#include "export/ExNativeExcel.h"
#include "export/ExNativeExcelExport.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

const TExBIFFVersion AllVersions[] = {TExBIFFVersion::bvBIFF2, TExBIFFVersion::bvBIFF3, TExBIFFVersion::bvBIFF4,
                                      TExBIFFVersion::bvBIFF5};

TDateTime SampleDate() { return EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0); }

// The euro sign, curly double quotes and Y with diaeresis in code page 1252, and in UTF-8.
const char* const AnsiLetters = "\x80" "5 \x93quoted\x94 \x9F";
const char* const AnsiLettersUtf8 = "\xE2\x82\xAC" "5 \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\xB8";

// Three rows: numbers and a null in the first; a date, Booleans, an empty cell, texts and an
// error in the second; a text of letters from the upper half of the code page in the third.
void WriteSample(TExNativeExcel& excel, TExBIFFVersion version, const std::string& fileName)
{
    excel.SetBIFF(version);
    excel.StartDocument();
    excel.WriteValue(Variant(42));
    excel.WriteValue(Variant(70000));
    excel.WriteValue(Variant(-17));
    excel.WriteNumber(1234567890123.0);
    excel.WriteNumber(3.25);
    excel.WriteNumber(-0.5);
    excel.WriteValue(Variant::Null());
    excel.Row = 2;
    excel.Column = 1;
    excel.WriteValue(Variant::FromDateTime(SampleDate()));
    excel.WriteBoolean(true);
    excel.WriteBoolean(false);
    excel.WriteBlank();
    excel.WriteText(std::string(300, 'L'));
    excel.WriteText("h\xE9llo, \"w\"");
    excel.WriteError(TExExcelError::eeDivZero);
    // Letters that code page 1252 places in 0x80-0x9F, where Latin-1 has control codes: only
    // the code page the file names tells a reader what they are.
    excel.Row = 3;
    excel.Column = 1;
    excel.WriteText(AnsiLetters);
    excel.EndDocument();
    excel.SetFileName(fileName);
    excel.Save();
}

const char* VersionName(TExBIFFVersion version)
{
    static const char* names[] = {"biff2", "biff3", "biff4", "biff5"};
    return names[static_cast<int>(version)];
}

const TExExcelVersion AllExcelVersions[] = {TExExcelVersion::xls21, TExExcelVersion::xls30, TExExcelVersion::xls40,
                                            TExExcelVersion::xls50};

// One data row of an export run (on the second worksheet row): texts that look like
// hexadecimal numbers, and a decimal one.
const std::vector<TExExcelCellText> HexLookingRow = {{"$10", 0}, {"0x1A", 0}, {"10", 0}, {"-$7", 0}};

void WriteExportSheet(TExExcelVersion version, const std::string& fileName)
{
    TExNativeExcel writer(nullptr);
    TExExcelOptions options;
    options.ExcelVersion = version;
    TExExcelDocument document(writer, options);
    document.Begin(fileName);
    document.DataRow(nullptr, HexLookingRow);
    document.Finish();
}

std::string SecondRowOf(const std::string& xlrdOutput)
{
    std::string row;
    for (const std::string& line : SplitCsvLines(xlrdOutput))
        if (line.rfind("1,", 0) == 0)
            row += line + "\n";
    return row;
}

TEST(ExNativeExcelInterop, HexLookingTextsStayTextsForXlrdAndLibreOffice)
{
    const bool xlrd = ExcelToolAvailable("/usr/bin/python3 -c 'import xlrd'");
    const bool calc = ExcelToolAvailable("command -v soffice");
    if (!xlrd && !calc)
        GTEST_SKIP() << "neither python3-xlrd nor LibreOffice is installed";
    TExcelTempFolder folder("hex");
    std::vector<std::string> names;
    for (TExExcelVersion version : AllExcelVersions) {
        names.push_back(folder.Path() + "/export" + std::to_string(static_cast<int>(version)) + ".xls");
        WriteExportSheet(version, names.back());
    }
    if (xlrd) {
        for (const std::string& name : names)
            EXPECT_EQ(SecondRowOf(ReadWithXlrd(name)), "1,0,1,'$10'\n1,1,1,'0x1A'\n1,2,2,10.0\n1,3,1,'-$7'\n") << name;
    }
    if (calc) {
        const std::vector<std::string> csv = ConvertWithLibreOffice(folder, names);
        for (size_t i = 0; i < csv.size(); ++i) {
            const std::vector<std::string> lines = SplitCsvLines(csv[i]);
            ASSERT_EQ(lines.size(), 2u) << names[i] << "\n" << csv[i];
            EXPECT_EQ(lines[1], "$10,0x1A,10,-$7") << names[i];
        }
    }
}

TEST(ExNativeExcelInterop, XlrdReadsEveryVersion)
{
    if (!ExcelToolAvailable("/usr/bin/python3 -c 'import xlrd'"))
        GTEST_SKIP() << "python3-xlrd is not installed";
    TExcelTempFolder folder("xlrd");
    const std::string date = DateTimeToStr(SampleDate());
    const std::string expected = "0,0,2,42.0\n0,1,2,70000.0\n0,2,2,-17.0\n0,3,2,1234567890123.0\n0,4,2,3.25\n0,5,2,-0.5\n0,6,5,0\n"
                                 "1,0,1,'" + date + "'\n1,1,4,1\n1,2,4,0\n1,3,0,''\n1,4,1,'" + std::string(255, 'L') +
                                 "'\n1,5,1,'h\xC3\xA9llo, \"w\"'\n1,6,5,7\n" +
                                 "2,0,1,'" + AnsiLettersUtf8 + "'\n2,1,0,''\n2,2,0,''\n2,3,0,''\n2,4,0,''\n2,5,0,''\n2,6,0,''\n";
    for (TExBIFFVersion version : AllVersions) {
        TExNativeExcel excel(nullptr);
        const std::string name = folder.Path() + "/" + VersionName(version) + ".xls";
        WriteSample(excel, version, name);
        EXPECT_EQ(ReadWithXlrd(name), expected) << VersionName(version);
    }
}

TEST(ExNativeExcelInterop, LibreOfficeConvertsEveryVersionToCsv)
{
    if (!ExcelToolAvailable("command -v soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    TExcelTempFolder folder("calc");
    std::vector<std::string> names;
    for (TExBIFFVersion version : AllVersions) {
        TExNativeExcel excel(nullptr);
        names.push_back(folder.Path() + "/" + VersionName(version) + ".xls");
        WriteSample(excel, version, names.back());
    }
    const std::vector<std::string> csv = ConvertWithLibreOffice(folder, names);
    ASSERT_EQ(csv.size(), names.size());
    for (size_t i = 0; i < csv.size(); ++i) {
        const std::vector<std::string> lines = SplitCsvLines(csv[i]);
        ASSERT_EQ(lines.size(), 3u) << names[i] << "\n" << csv[i];
        EXPECT_EQ(lines[0], "42,70000,-17,1234567890123,3.25,-0.5,#NULL!") << names[i];
        EXPECT_EQ(lines[2], std::string(AnsiLettersUtf8) + ",,,,,,") << names[i];
        const std::string secondRow = lines[1];
        // Booleans show as TRUE/FALSE or 1/0, depending on the number format LibreOffice picks.
        const std::string date = DateTimeToStr(SampleDate());
        const std::string tail = "," + std::string(255, 'L') + ",\"h\xC3\xA9llo, \"\"w\"\"\",#DIV/0!";
        EXPECT_TRUE(secondRow == date + ",TRUE,FALSE," + tail || secondRow == date + ",1,0," + tail) << names[i] << ": " << secondRow;
    }
}

}  // namespace
