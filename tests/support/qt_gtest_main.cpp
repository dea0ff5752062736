// GoogleTest main for tests that create widgets: one QApplication for the whole binary, on the
// offscreen platform unless the caller chose another.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A state folder of the binary's own: the start's offer of copies left by cut-short saves
    // sees none of the user's, and saves in place leave nothing in the user's.
    std::string state = (std::filesystem::temp_directory_path() / "porumera-state-XXXXXX").string();
    if (::mkdtemp(state.data()) != nullptr) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    return status;
}
