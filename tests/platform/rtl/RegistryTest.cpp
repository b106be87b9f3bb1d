// The registry store: keys and values found without regard to letter case, value types kept,
// texts of any kind surviving the store's lines, errors, and writes that fail leaving the store
// as it was.

#include "TestFolder.h"

#include "platform/rtl/Registry.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using ::testing::ElementsAre;

namespace {

std::vector<std::string> Lines(const TStrings& strings)
{
    std::vector<std::string> lines;
    for (int i = 0; i < strings.Count(); ++i) {
        lines.push_back(strings[i]);
    }
    return lines;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { SetRegistryStoreFolder(folder_ / "registry"); }
    // Passing an empty folder hands the store back to its default place once the test ends, so no
    // later test reads or writes the store inside this test's folder, which is gone by then.
    void TearDown() override { SetRegistryStoreFolder(std::string()); }

    // Each test gets a fresh folder, and SetUp points the store at its "registry" subfolder, so
    // every test begins with an empty store.
    TestFolder folder_;
};

TEST_F(RegistryTest, KeysAndValuesKeepTheirCaseAndTypeAndAreFoundWithoutRegardToCase)
{
    {
        // This registry lives only in the inner block, so the reads below come from a second
        // object and show what the store kept, not what the first object holds in memory.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\Quandrel\\Zentivor", true));
        EXPECT_EQ(registry.CurrentPath(), "Software\\Quandrel\\Zentivor");
        registry.WriteString("Name", "Zentivor");
        registry.WriteExpandString("Path", "%HOME%\\zentivor");
        registry.WriteInteger("Count", -5);
        registry.WriteBinaryData("Data", std::string("\0\x01\xFF", 3));
        registry.WriteString("", "default value");
        registry.WriteString("NAME", "again");  // the same value, letter case ignored
    }
    TRegistry registry;
    // The leading backslash makes the path start from the root, and its letter case differs from
    // the one written on purpose.
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\quandrel\\ZENTIVOR", false));
    EXPECT_EQ(registry.GetDataType("name"), TRegDataType::rdString);
    EXPECT_EQ(registry.GetDataType("path"), TRegDataType::rdExpandString);
    EXPECT_EQ(registry.GetDataType("count"), TRegDataType::rdInteger);
    EXPECT_EQ(registry.GetDataType("data"), TRegDataType::rdBinary);
    EXPECT_EQ(registry.GetDataType("missing"), TRegDataType::rdUnknown);
    EXPECT_EQ(registry.ReadString("Name"), "again");
    EXPECT_EQ(registry.ReadString("Path"), "%HOME%\\zentivor");
    EXPECT_EQ(registry.ReadInteger("Count"), -5);
    EXPECT_EQ(registry.ReadBinaryData("Data"), std::string("\0\x01\xFF", 3));
    EXPECT_EQ(registry.ReadString(""), "default value");
    TStringList names;
    registry.GetValueNames(names);
    // Names keep the case they were first written with: "Name" stays although "NAME" was written
    // later. They come back in the order they were first written, with the default value's empty
    // name last.
    EXPECT_THAT(Lines(names), ElementsAre("Name", "Path", "Count", "Data", ""));

    // Relative to the current key, and from the root.
    ASSERT_TRUE(registry.OpenKey("\\Software", false));
    EXPECT_TRUE(registry.HasSubKeys());
    registry.GetKeyNames(names);
    EXPECT_THAT(Lines(names), ElementsAre("Quandrel"));
    EXPECT_TRUE(registry.KeyExists("quandrel\\zentivor"));
    EXPECT_FALSE(registry.KeyExists("Quandrel\\Other"));

    // Each root is a store of its own.
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // Under HKEY_LOCAL_MACHINE the key written under HKEY_CURRENT_USER is not found, because each
    // root has a store file of its own.
    EXPECT_FALSE(registry.KeyExists("\\Software"));
    EXPECT_EQ(RegistryStoreFileName(HKEY_CURRENT_USER), folder_ / "registry/HKEY_CURRENT_USER.reg");
}

TEST_F(RegistryTest, TextsThatLookLikeStoreLinesSurviveTheStore)
{
    // Each pair is a value name and its text. Both hold signs that could be taken for the store's
    // own syntax, such as an equals sign, "@", brackets, a semicolon, spaces at either end, a
    // percent code, line breaks and bytes above 0x7F.
    const std::pair<std::string, std::string> values[] = {
        {"a=b", "x=y"},
        {"@", "[Section]"},
        {";comment", ";not a comment"},
        {" blank ", "  two blanks at either end  "},
        {"percent", "%41 is not A"},
        {"lines", "one\r\ntwo\nthree"},
        {"ansi \xE9", "caf\xE9 \x80"},
    };
    {
        TRegistry registry;
        // The key path itself holds brackets and an equals sign, and it is opened below in other
        // letter cases.
        ASSERT_TRUE(registry.OpenKey("Odd [key]\\with=sign", true));
        for (const auto& [name, value] : values) {
            registry.WriteString(name, value);
        }
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("odd [KEY]\\WITH=sign", false));
    for (const auto& [name, value] : values) {
        EXPECT_EQ(registry.ReadString(name), value) << name;
    }
    // A value written under the name "@" must not show up as the default value, whose name is
    // empty.
    EXPECT_FALSE(registry.ValueExists("")) << "the value named @ is not the default value";
}

TEST_F(RegistryTest, ErrorsAreReportedInTheRegistrysOwnWords)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Test", true));
    registry.WriteInteger("Count", 3);
    registry.WriteString("Text", "3");
    EXPECT_EQ(registry.ReadString("Missing"), "");
    struct Case {
        const char* Name;
        std::function<void()> Action;
        const char* Message;
    };
    const Case cases[] = {
        {"text of an integer", [&] { (void)registry.ReadString("Count"); }, "Invalid data type for 'Count'"},
        {"integer of a text", [&] { (void)registry.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
        {"missing integer", [&] { (void)registry.ReadInteger("Missing"); }, "Failed to get data for 'Missing'"},
        {"bytes of a text", [&] { (void)registry.ReadBinaryData("Text"); }, "Invalid data type for 'Text'"},
    };
    // Each case must throw ERegistryException with the expected message. If the call returns
    // normally, ADD_FAILURE records the case by name.
    for (const Case& test : cases) {
        try {
            test.Action();
            ADD_FAILURE() << test.Name << " raised nothing";
        } catch (const ERegistryException& error) {
            EXPECT_EQ(error.Message(), test.Message) << test.Name;
        }
    }
    // Names that are no key path.
    for (const std::string& bad : {std::string("a\\\\b"), std::string(256, 'k'), std::string("\\\\x")}) {
        // Bad paths are an empty part between two backslashes, a name 256 characters long, and a
        // path that begins with a double backslash. OpenKey answers false for each even when asked
        // to create the key.
        EXPECT_FALSE(registry.OpenKey(bad, true)) << bad;
    }
    EXPECT_FALSE(TRegistry().OpenKey("Never\\Made", false));

    TRegistry reader;
    // A key opened read-only can still be read, but a write throws and a delete answers false; the
    // read at the end shows the value is still 3.
    ASSERT_TRUE(reader.OpenKeyReadOnly("Software\\Test"));
    EXPECT_EQ(reader.ReadInteger("Count"), 3);
    EXPECT_THROW(reader.WriteInteger("Count", 4), ERegistryException);
    EXPECT_FALSE(reader.DeleteValue("Count"));
    EXPECT_EQ(reader.ReadInteger("Count"), 3);
}

TEST_F(RegistryTest, DeletingAKeyDeletesEverythingBelowIt)
{
    TRegistry registry;
    ASSERT_TRUE(registry.CreateKey("A\\B\\C"));
    ASSERT_TRUE(registry.CreateKey("A\\Bee"));
    ASSERT_TRUE(registry.OpenKey("A\\B\\C", false));
    registry.WriteString("v", "1");
    // The leading backslash and the lower-case "b" still find A\B. C goes with it, while the
    // sibling Bee, whose name merely starts with "B", stays.
    EXPECT_TRUE(registry.DeleteKey("\\A\\b"));
    EXPECT_FALSE(registry.HasCurrentKey()) << "the open key went with it";
    EXPECT_FALSE(registry.KeyExists("A\\B"));
    EXPECT_FALSE(registry.KeyExists("A\\B\\C"));
    EXPECT_TRUE(registry.KeyExists("A\\Bee"));
    // A second delete of the same key answers false because the key is already gone.
    EXPECT_FALSE(registry.DeleteKey("A\\B"));
    ASSERT_TRUE(registry.OpenKey("A", false));
    TStringList names;
    registry.GetKeyNames(names);
    EXPECT_THAT(Lines(names), ElementsAre("Bee"));
    EXPECT_FALSE(registry.DeleteValue("x"));
}

TEST_F(RegistryTest, AWriteThatFailsLeavesTheStoreAsItWasAndLinesItCannotReadStay)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Test", true));
    registry.WriteString("Kept", "old");
    // A line written by hand that the store cannot read stays where it is.
    const std::string file = RegistryStoreFileName(HKEY_CURRENT_USER);
    // The lines are appended straight into the store file behind the registry's back. The next
    // write rewrites the file, and the checks below show the unknown lines kept.
    TestFolder::WriteFile(file, TestFolder::ReadFile(file) + "# a note\nOdd=qword:1\n");
    registry.WriteString("Second", "value");
    const std::string before = TestFolder::ReadFile(file);
    EXPECT_NE(before.find("# a note\n"), std::string::npos);
    EXPECT_NE(before.find("Odd=qword:1\n"), std::string::npos);
    // The "qword" line is not read as a value, although it is kept in the file.
    EXPECT_FALSE(registry.ValueExists("Odd"));

    // No file may grow past a few bytes: the rewrite fails half-way.
    signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored just above so that exceeding the size limit makes the write fail with an
    // error instead of killing the test process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // The limit is the current file size plus 10 bytes, while the new value alone is 1000 bytes,
    // so rewriting the file must fail partway through.
    limit.rlim_cur = before.size() + 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        registry.WriteString("Big", std::string(1000, 'b'));
        ADD_FAILURE() << "the write did not fail";
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.Message(), "Failed to set data for 'Big'");
    }
    // The limit is restored before the file is read back, so later writes in this process are not
    // cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(TestFolder::ReadFile(file), before);
    EXPECT_EQ(registry.ReadString("Kept"), "old");
    EXPECT_FALSE(registry.ValueExists("Big"));

    // A store folder that cannot be made: no key can be created.
    SetRegistryStoreFolder(folder_ / "afile/registry");
    // A plain file takes the place the store folder's parent would need, so the folder cannot be
    // made.
    TestFolder::WriteFile(folder_ / "afile", "in the way");
    TRegistry blocked;
    EXPECT_FALSE(blocked.OpenKey("Software\\Test", true));
}

}  // namespace

// Without a store folder of its own, the store lies in the user's configuration folder; made
// by the store's first write, that folder is private to the user, the store's folders inside it
// are made as any folder.
TEST(RegistryStore, AConfigurationFolderTheStoreMakesIsPrivate)
{
    TestFolder folder;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_HOME", (folder / "home/.config").c_str(), 1);
    // With an empty store folder, the store goes into the configuration folder named by the
    // XDG_CONFIG_HOME set above.
    SetRegistryStoreFolder(std::string());
    bool written = false;
    {
        TRegistry registry;
        written = registry.OpenKey("Software\\Zentivor", true);
        registry.WriteString("Name", "Zentivor");
    }
    // The environment is restored before ASSERT_TRUE, because a failing ASSERT returns from the
    // test at once and would otherwise leave XDG_CONFIG_HOME changed.
    if (saved != nullptr)
        ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(written);
    // umask cannot be read without setting it, so it is set to 0 and the old mask, returned here,
    // is put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The two configuration folders the store made must be 0700. Its own folder follows the umask:
    // with a mask of 022, 0777 & ~022 gives 0755.
    for (const auto& [name, mode] : {std::pair{"home", 0700u}, {"home/.config", 0700u},
                                     {"home/.config/zentivor", 0777u & ~mask}}) {
        struct stat status {};
        ASSERT_EQ(::stat((folder / name).c_str(), &status), 0) << name;
        // Masking with 07777 drops the file type bits of st_mode, leaving the permission, set-id
        // and sticky bits to compare.
        EXPECT_EQ(status.st_mode & 07777, mode) << name;
    }
}
