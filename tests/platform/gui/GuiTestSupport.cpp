#include "GuiTestSupport.h"

#include <QImage>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

TApplication& TestApplication()
{
    static int argc = 1;
    // The test program's own name, as the shell would pass it.
    static char* argv[] = {program_invocation_short_name, nullptr};
    static TApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* created = new TApplication(argc, argv);
        created->SetTitle("Zentivor");
        return created;
    }();
    return *application;
}

std::string TestArtifactPath(const std::string& fileName)
{
    return (std::filesystem::path(ZV_TEST_ARTIFACTS_DIR) / fileName).string();
}

bool SaveTestArtifact(const QImage& picture, const std::string& fileName)
{
    std::error_code error;
    std::filesystem::create_directories(ZV_TEST_ARTIFACTS_DIR, error);
    return !picture.isNull() && picture.save(QString::fromStdString(TestArtifactPath(fileName)), "PNG");
}

// The font library keeps caches for the life of the process; they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
